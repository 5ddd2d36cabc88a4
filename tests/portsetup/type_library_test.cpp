// The type library's text form, finding it in the library file or in a
// ".tlb" file beside it, and registration with those paths.
#include "portsetup/elf_section_reader.h"
#include "portsetup/guid.h"
#include "portsetup/library_identity.h"
#include "portsetup/self_registration.h"
#include "portsetup/type_library.h"
#include "portsetup/type_library_loader.h"
#include "tests/portsetup/tree_snapshot.h"
#include "tests/support/temp_dir.h"

#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>

namespace corvanta {
namespace {

namespace fs = std::filesystem;
using test::snapshotTree;
using test::writeFile;

// The expected library; its 409 locale and win32 kind also appear in the registry keys checked
// below.
TypeLibrary corvantaLibrary()
{
    TypeLibrary lib;
    lib.libId = kLibraryId;
    lib.name = "CorvantaLib";
    lib.helpString = "Corvanta 1.0 Type Library";
    lib.majorVersion = 1;
    lib.minorVersion = 0;
    // Serialized as hex without a prefix, "lcid=409", and used in the same form as a registry path
    // level.
    lib.locale = 0x409;
    lib.systemKind = SystemKind::Win32;
    return lib;
}

// A missing file yields an empty string.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path kBuiltLibrary = CORVANTA_LIBRARY_PATH;

TEST(CorvantaGuidTest, FormatsAndParsesTheRegistryForm)
{
    // Formatting gives the braced uppercase form, while parsing also accepts lowercase.
    EXPECT_EQ(formatGuid(kLibraryId), "{1F2E7167-A332-45E0-A32D-792AEB10E843}");
    const auto lower = parseGuid("{1f2e7167-a332-45e0-a32d-792aeb10e843}");
    ASSERT_TRUE(lower);
    EXPECT_TRUE(*lower == kLibraryId);
    // Rejected: empty, no braces, one digit short, one digit long, a non-hex digit, a misplaced
    // hyphen, and the wrong brackets.
    for (const char* bad : {"", "1F2E7167-A332-45E0-A32D-792AEB10E843", "{1F2E7167-A332-45E0-A32D-792AEB10E84}",
             "{1F2E7167-A332-45E0-A32D-792AEB10E8433}", "{1F2E7167-A332-45E0-A32D-792AEB10E84G}",
             "{1F2E7167A-332-45E0-A32D-792AEB10E843}", "(1F2E7167-A332-45E0-A32D-792AEB10E843)"})
        EXPECT_FALSE(parseGuid(bad)) << bad;
}

TEST(CorvantaTypeLibraryTextTest, RoundTripsAndToleratesWhatItNeedNotUnderstand)
{
    TypeLibrary lib = corvantaLibrary();
    // Values away from the defaults show that each field survives the round trip: a locale above
    // 16 bits and a three-digit minor version.
    lib.flags = 6;
    lib.systemKind = SystemKind::Win64;
    lib.locale = 0x10407;
    lib.majorVersion = 12;
    lib.minorVersion = 345;
    auto parsed = parseTypeLibrary(serializeTypeLibrary(lib));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(*parsed == lib);

    // An unknown key, a blank line and no final newline are tolerated, and the absent helpstring
    // and flags keys fall back to empty and zero.
    parsed = parseTypeLibrary("TYPELIB 1\nfuture=1\nlibid=" CORVANTA_LIBID_TEXT
                              "\nname=N\n\nversion=1.0\nlcid=0\nsyskind=win16");
    ASSERT_TRUE(parsed) << "unknown keys, blank lines and a missing last line end are fine";
    EXPECT_EQ(parsed->helpString, "");
    EXPECT_EQ(parsed->flags, 0);
    EXPECT_EQ(parsed->systemKind, SystemKind::Win16);
}

TEST(CorvantaTypeLibraryTextTest, RejectsMalformedText)
{
    const std::string good = serializeTypeLibrary(corvantaLibrary());
    // Makes one edit to the valid text and fails the test if `from` is absent, so each case
    // differs from good text by a single change.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each must fail: empty text, a wrong format number, a misspelled key, a short libid, an empty
    // name, a version without a minor, a non-numeric minor, a major of 70000, a non-hex or
    // negative lcid, an unknown syskind, negative flags, a repeated key, and a line without "=".
    const std::string cases[] = {
        "",
        replace("TYPELIB 1", "TYPELIB 2"),
        replace("libid=", "libidx="),
        replace(CORVANTA_LIBID_TEXT, "{1F2E7167}"),
        replace("name=CorvantaLib", "name="),
        replace("version=1.0", "version=1"),
        replace("version=1.0", "version=1.x"),
        replace("version=1.0", "version=70000.0"),
        replace("lcid=409", "lcid=zz"),
        replace("lcid=409", "lcid=-409"),
        replace("syskind=win32", "syskind=linux"),
        replace("flags=0", "flags=-1"),
        replace("flags=0", "flags=0\nname=Again"),
        replace("flags=0", "flags=0\njunk"),
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(parseTypeLibrary(text)) << text;
}

TEST(CorvantaTypeLibraryLoadTest, TheBuiltLibraryCarriesItsTypeLibrary)
{
    const auto lib = loadTypeLibrary(kBuiltLibrary);
    ASSERT_TRUE(lib);
    EXPECT_TRUE(*lib == corvantaLibrary()) << serializeTypeLibrary(*lib);
}

TEST(CorvantaTypeLibraryLoadTest, ElfFilesWithoutItOrDamagedGiveNothing)
{
    qm::test::TempDir dir;
    // The test program is a valid ELF file that simply lacks the type library.
    EXPECT_FALSE(loadTypeLibrary("/proc/self/exe")) << "the test program has no type library";
    EXPECT_FALSE(loadTypeLibrary(dir.file("missing.so")));

    const std::string whole = readAll(kBuiltLibrary);
    ASSERT_GT(whole.size(), sizeof(Elf64_Ehdr));
    // Truncated at 3 and 4 bytes around the magic, one byte short of and exactly the header size,
    // at half, and one byte short of the whole: none may load.
    for (std::size_t length : {std::size_t{3}, std::size_t{4}, sizeof(Elf64_Ehdr) - 1, sizeof(Elf64_Ehdr),
             whole.size() / 2, whole.size() - 1}) {
        writeFile(dir.file("cut.so"), whole.substr(0, length));
        EXPECT_FALSE(loadTypeLibrary(dir.file("cut.so"))) << length;
    }

    // Header fields pointing outside the file.
    auto patched = [&](auto mutate) {
        std::string copy = whole;
        Elf64_Ehdr header;
        std::memcpy(&header, copy.data(), sizeof header);
        mutate(header);
        std::memcpy(copy.data(), &header, sizeof header);
        writeFile(dir.file("bad.so"), copy);
        return loadTypeLibrary(dir.file("bad.so"));
    };
    // A section table offset this close to the maximum makes offset plus size overflow.
    EXPECT_FALSE(patched([](Elf64_Ehdr& h) { h.e_shoff = ~Elf64_Off{0} - 8; }));
    EXPECT_FALSE(patched([](Elf64_Ehdr& h) { h.e_shnum = 0xFFFF; }));
    // The string table index equals the count, one past the last section.
    EXPECT_FALSE(patched([](Elf64_Ehdr& h) { h.e_shstrndx = h.e_shnum; }));
    // 12 bytes is smaller than an Elf64_Shdr.
    EXPECT_FALSE(patched([](Elf64_Ehdr& h) { h.e_shentsize = 12; }));
    // The control case goes through the same path, so the failures above come from the patches
    // alone.
    EXPECT_TRUE(patched([](Elf64_Ehdr&) {})) << "an unchanged copy still loads";
}

// In the content fields, "good" stands for the serialized library and any other text is written
// verbatim.
struct FallbackCase {
    const char* name;
    const char* moduleContent; // null: no module file
    const char* tlbContent;    // null: no ".tlb" file
    const char* loadedFrom;    // null: nothing loads
};

// Lets gtest print a case by its name.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class CorvantaTypeLibraryFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(CorvantaTypeLibraryFallbackTest, UsesTheTlbBesideTheModuleWhenNeeded)
{
    const auto& c = GetParam();
    qm::test::TempDir dir;
    const std::string text = serializeTypeLibrary(corvantaLibrary());
    auto content = [&](const char* spec) { return std::string(spec) == "good" ? text : std::string(spec); };
    if (c.moduleContent)
        writeFile(dir.file("libCorvanta.so"), content(c.moduleContent));
    if (c.tlbContent)
        writeFile(dir.file("libCorvanta.tlb"), content(c.tlbContent));

    // Tries the module file first, then the ".tlb" beside it, and reports the path that loaded.
    const auto loaded = loadModuleTypeLibrary(dir.file("libCorvanta.so"));
    if (!c.loadedFrom) {
        EXPECT_FALSE(loaded);
        return;
    }
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->path, dir.file(c.loadedFrom));
    EXPECT_TRUE(loaded->library == corvantaLibrary());
}

INSTANTIATE_TEST_SUITE_P(Corvanta, CorvantaTypeLibraryFallbackTest,
    ::testing::Values(FallbackCase{"ModuleHasIt", "good", "TYPELIB 1\nbroken", "libCorvanta.so"},
        FallbackCase{"ModuleMissing", nullptr, "good", "libCorvanta.tlb"},
        FallbackCase{"ModuleWithoutIt", "\x7f" "ELF but not really", "good", "libCorvanta.tlb"},
        FallbackCase{"TlbBroken", nullptr, "TYPELIB 1\nname=x", nullptr},
        FallbackCase{"NeitherExists", nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CorvantaSelfRegistrationTest, RegistersTheTlbPathWhenTheModuleHasNoTypeLibrary)
{
    qm::test::TempDir dir;
    // The module is not a library, so registration has to use the ".tlb".
    writeFile(dir.file("lib/libCorvanta.so"), "not a library");
    writeFile(dir.file("lib/libCorvanta.tlb"), serializeTypeLibrary(corvantaLibrary()));
    const fs::path registry = dir.file("registry");

    ASSERT_EQ(registerServer(dir.file("lib/libCorvanta.so"), registry), CORVANTA_S_OK);
    const std::string version = std::string("TypeLib/") + CORVANTA_LIBID_TEXT + "/1.0";
    const auto tree = snapshotTree(registry);
    // "@" holds a key's default value: the locale and system-kind level points at the ".tlb" file,
    // and HELPDIR points at its folder.
    EXPECT_EQ(tree.at(version + "/409/win32/@"), dir.file("lib/libCorvanta.tlb").string());
    EXPECT_EQ(tree.at(version + "/HELPDIR/@"), dir.file("lib").string());

    ASSERT_EQ(unregisterServer(dir.file("lib/libCorvanta.so"), registry), CORVANTA_S_OK);
    // Unregistering removes every key, down to the registry folder itself.
    EXPECT_FALSE(fs::exists(registry));
}

TEST(CorvantaSelfRegistrationTest, NoTypeLibraryMeansNothingIsWritten)
{
    qm::test::TempDir dir;
    const fs::path registry = dir.file("registry");
    // With neither file present, registration fails before writing anything, and unregistering
    // still succeeds.
    EXPECT_EQ(registerServer(dir.file("libCorvanta.so"), registry), CORVANTA_TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(unregisterServer(dir.file("libCorvanta.so"), registry), CORVANTA_S_OK);
    EXPECT_FALSE(fs::exists(registry));
}

} // namespace
} // namespace corvanta
