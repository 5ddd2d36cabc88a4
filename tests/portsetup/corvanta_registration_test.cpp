// DllRegisterServer and DllUnregisterServer of the loaded library against a
// registry tree in a temporary XDG_DATA_HOME.
#include "portsetup/library_identity.h"
#include "tests/portsetup/corvanta_library.h"
#include "tests/portsetup/tree_snapshot.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <gtest/gtest.h>
#include <optional>

namespace corvanta::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied before it is changed. A value replaces the variable (overwrite flag
    // 1), and nullopt unsets it.
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Restores the saved value, or unsets the variable if there was none before.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// The path of the 1.0 version key below the data home; the FLAGS, HELPDIR and locale keys all sit
// under it.
const std::string kVersionKey = std::string("corvanta-registry/TypeLib/") + CORVANTA_LIBID_TEXT + "/1.0";

// Member order matters: the temporary folder exists first, XDG_DATA_HOME then points into it, and
// the library is loaded last. Destruction runs in reverse, so the library is closed before the
// variable is restored and the folder is removed.
class CorvantaRegistrationTest : public ::testing::Test {
protected:
    // This must stay equal to the path given to xdg in the member list below.
    fs::path dataHome() const { return home.path() / "data"; }

    qm::test::TempDir home;
    ScopedEnv xdg{"XDG_DATA_HOME", (home.path() / "data").string()};
    CorvantaLibrary lib;
};

TEST_F(CorvantaRegistrationTest, RegistersTheTypeLibraryKeys)
{
    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);

    const fs::path library = fs::absolute(builtLibraryPath()).lexically_normal();
    // Each key is a folder, shown by snapshotTree as "<folder>", and a key's value is a file named
    // "@". HELPDIR is the library's folder, and 409/win32 is its absolute, normalized path.
    const TreeSnapshot expected = {
        {"corvanta-registry", "<folder>"},
        {"corvanta-registry/TypeLib", "<folder>"},
        {std::string("corvanta-registry/TypeLib/") + CORVANTA_LIBID_TEXT, "<folder>"},
        {kVersionKey, "<folder>"},
        {kVersionKey + "/@", "Corvanta 1.0 Type Library"},
        {kVersionKey + "/FLAGS", "<folder>"},
        {kVersionKey + "/FLAGS/@", "0"},
        {kVersionKey + "/HELPDIR", "<folder>"},
        {kVersionKey + "/HELPDIR/@", library.parent_path().string()},
        {kVersionKey + "/409", "<folder>"},
        {kVersionKey + "/409/win32", "<folder>"},
        {kVersionKey + "/409/win32/@", library.string()},
    };
    EXPECT_EQ(snapshotTree(dataHome()), expected);
}

TEST_F(CorvantaRegistrationTest, UnregisteringAnEmptyTreeLeavesItAsItWas)
{
    // The data folder exists before registering, so the check below can show that unregistering
    // removes only what registering created.
    fs::create_directories(dataHome());
    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
    ASSERT_EQ(lib.unregisterServer(), CORVANTA_S_OK);
    EXPECT_EQ(snapshotTree(dataHome()), TreeSnapshot{});
    EXPECT_TRUE(fs::is_directory(dataHome())) << "the data folder itself is not the library's";
}

TEST_F(CorvantaRegistrationTest, OtherEntriesSurviveRegisterAndUnregister)
{
    const fs::path typeLib = dataHome() / "corvanta-registry/TypeLib";
    // These entries mix another library, another version of this one and a non-key file. ASSERT_NE
    // ensures registration really changed the tree before unregistering is checked.
    writeFile(typeLib / "{00000000-1111-2222-3333-444444444444}/2.1/@", "Another library");
    writeFile(typeLib / "{00000000-1111-2222-3333-444444444444}/2.1/0/win64/@", "/opt/other.so");
    writeFile(typeLib / CORVANTA_LIBID_TEXT / "2.0/@", "A later version of ours");
    writeFile(typeLib / CORVANTA_LIBID_TEXT / "2.0/409/win32/@", "/opt/corvanta2.so");
    writeFile(dataHome() / "corvanta-registry/Interface/readme", "not a key value");
    const TreeSnapshot before = snapshotTree(dataHome());

    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
    ASSERT_NE(snapshotTree(dataHome()), before);
    ASSERT_EQ(lib.unregisterServer(), CORVANTA_S_OK);
    EXPECT_EQ(snapshotTree(dataHome()), before);
}

// A 1.0 key that already serves locale 407 keeps its shared values. Unregistering removes only the
// 409 subkey and leaves the description, FLAGS and HELPDIR, because another locale still uses
// them.
TEST_F(CorvantaRegistrationTest, AnotherLocaleKeepsTheVersionKey)
{
    writeFile(dataHome() / kVersionKey / "@", "Corvanta 1.0 Type Library");
    writeFile(dataHome() / kVersionKey / "FLAGS/@", "0");
    writeFile(dataHome() / kVersionKey / "HELPDIR/@", "/opt/de");
    writeFile(dataHome() / kVersionKey / "407/win32/@", "/opt/de/libCorvanta.so");

    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
    ASSERT_EQ(lib.unregisterServer(), CORVANTA_S_OK);

    const TreeSnapshot after = snapshotTree(dataHome());
    EXPECT_EQ(after.count(kVersionKey + "/409"), 0u);
    EXPECT_EQ(after.at(kVersionKey + "/407/win32/@"), "/opt/de/libCorvanta.so");
    EXPECT_EQ(after.at(kVersionKey + "/@"), "Corvanta 1.0 Type Library");
    EXPECT_EQ(after.count(kVersionKey + "/FLAGS/@"), 1u);
    EXPECT_EQ(after.count(kVersionKey + "/HELPDIR/@"), 1u);
}

// With the registry folder a symlink, registration writes through it into "elsewhere".
// Unregistering empties that target but must leave the link itself in place.
TEST_F(CorvantaRegistrationTest, ARegistryFolderLinkedElsewhereStays)
{
    fs::create_directories(home.path() / "elsewhere");
    fs::create_directories(dataHome());
    fs::create_directory_symlink(home.path() / "elsewhere", dataHome() / "corvanta-registry");

    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
    EXPECT_TRUE(fs::exists(home.path() / "elsewhere/TypeLib"));
    ASSERT_EQ(lib.unregisterServer(), CORVANTA_S_OK);
    EXPECT_TRUE(fs::is_symlink(dataHome() / "corvanta-registry"));
    EXPECT_TRUE(fs::is_empty(home.path() / "elsewhere"));
}

TEST_F(CorvantaRegistrationTest, APlantedLinkBesideAValueIsNotFollowed)
{
    // Someone who can write the registry folder plants links under every
    // name a value file's temporary could predictably take.
    fs::create_directories(dataHome() / kVersionKey);
    // The file that must keep "precious" if any planted link were written through.
    const fs::path victim = home.path() / "victim";
    { std::ofstream(victim) << "precious"; }
    // The names use the test's own pid as well as fixed suffixes.
    for (const std::string& name : {"@.new-" + std::to_string(::getpid()), std::string("@.new"), std::string("@.tmp")})
        fs::create_symlink(victim, dataHome() / kVersionKey / name);

    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
    std::ifstream in(victim);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "precious");
    // "@" must end up a regular file of its own, not one of the planted links and not a new link.
    EXPECT_FALSE(fs::is_symlink(dataHome() / kVersionKey / "@"));
    EXPECT_TRUE(fs::is_regular_file(dataHome() / kVersionKey / "@"));
}

// A second registration must leave the tree exactly as the first did, so one unregistration
// removes everything.
TEST_F(CorvantaRegistrationTest, RegisteringTwiceNeedsOneUnregistration)
{
    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
    const TreeSnapshot once = snapshotTree(dataHome());
    ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
    EXPECT_EQ(snapshotTree(dataHome()), once);
    ASSERT_EQ(lib.unregisterServer(), CORVANTA_S_OK);
    EXPECT_EQ(snapshotTree(dataHome()), TreeSnapshot{});
}

TEST_F(CorvantaRegistrationTest, UnregisteringWhatWasNeverRegisteredChangesNothing)
{
    writeFile(dataHome() / "corvanta-registry/TypeLib/keep/@", "x");
    const TreeSnapshot before = snapshotTree(dataHome());
    EXPECT_EQ(lib.unregisterServer(), CORVANTA_S_OK);
    EXPECT_EQ(snapshotTree(dataHome()), before);
}

// Places where the registry cannot be written: registration fails with the
// registry-access status and leaves no part of itself behind.
struct BlockedCase {
    const char* name;
    const char* blockingFile; // a file where the registration needs a folder
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class CorvantaBlockedRegistryTest : public CorvantaRegistrationTest,
                                    public ::testing::WithParamInterface<BlockedCase> {};

// Both the status and an unchanged tree are required, so no partly written keys may remain after
// the failure.
TEST_P(CorvantaBlockedRegistryTest, FailsAndLeavesNothingBehind)
{
    writeFile(dataHome() / GetParam().blockingFile, "in the way");
    const TreeSnapshot before = snapshotTree(dataHome());
    EXPECT_EQ(lib.registerServer(), CORVANTA_TYPE_E_REGISTRYACCESS);
    EXPECT_EQ(snapshotTree(dataHome()), before);
}

// The paths join string literals at compile time, which works only while CORVANTA_LIBID_TEXT
// expands to a string literal.
INSTANTIATE_TEST_SUITE_P(Corvanta, CorvantaBlockedRegistryTest,
    ::testing::Values(BlockedCase{"RegistryFolderIsAFile", "corvanta-registry"},
        BlockedCase{"FlagsKeyIsAFile", "corvanta-registry/TypeLib/" CORVANTA_LIBID_TEXT "/1.0/FLAGS"},
        BlockedCase{"FileKeyIsAFile", "corvanta-registry/TypeLib/" CORVANTA_LIBID_TEXT "/1.0/409/win32"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unset, empty and relative XDG_DATA_HOME must all fall back to HOME/.local/share. The check for
// "relative" shows that nothing was created below the current directory.
TEST(CorvantaRegistryPlaceTest, FallsBackToHomeWhenDataHomeIsUnsetOrRelative)
{
    for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>(""),
             std::optional<std::string>("relative/data")}) {
        qm::test::TempDir home;
        ScopedEnv homeEnv("HOME", home.path().string());
        ScopedEnv xdgEnv("XDG_DATA_HOME", xdg);
        // The library is loaded only after both variables are set, in every round.
        CorvantaLibrary lib;
        ASSERT_EQ(lib.registerServer(), CORVANTA_S_OK);
        EXPECT_TRUE(fs::exists(home.path() / ".local/share" / kVersionKey / "409/win32/@"));
        EXPECT_FALSE(fs::exists("relative"));
        ASSERT_EQ(lib.unregisterServer(), CORVANTA_S_OK);
        EXPECT_FALSE(fs::exists(home.path() / ".local/share/corvanta-registry"));
    }
}

// With neither variable set, registration fails with the access status, while unregistration still
// reports S_OK.
TEST(CorvantaRegistryPlaceTest, NoPlaceForTheRegistryIsAnAccessError)
{
    ScopedEnv homeEnv("HOME", std::nullopt);
    ScopedEnv xdgEnv("XDG_DATA_HOME", std::nullopt);
    CorvantaLibrary lib;
    EXPECT_EQ(lib.registerServer(), CORVANTA_TYPE_E_REGISTRYACCESS);
    EXPECT_EQ(lib.unregisterServer(), CORVANTA_S_OK);
}

} // namespace
} // namespace corvanta::test
