/*
 * Zip and xlsx reading for tests. ReadZip finds the end record and walks the central directory,
 * then reads each entry through its local header. Stored data is copied and deflated data inflated
 * into a map by name. A bad offset, signature or unknown method fails the whole read.
 * WorksheetCells takes the shared strings and one sheet part from that map and pulls cells out
 * with regular expressions, not an XML parser.
 */
#include "tests/support/zip_reader.h"

#include <zlib.h>

#include <cstdint>
#include <regex>
#include <vector>

namespace qm::test {

namespace {

// Little-endian: bytes 0x34 0x12 with bytes = 2 give 0x1234.
std::uint32_t le(const std::string& s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::optional<std::string> Inflate(const std::string& data, std::size_t size)
{
    std::string out(size, '\0');
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header, the form zip entries store.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One Z_FINISH call into a buffer of the declared size: data inflating to more or less than
    // size makes the entry fail.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != size)
        return std::nullopt;
    return out;
}

std::string Unescape(std::string s)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    // &amp; comes last so "&amp;lt;" ends as "&lt;" rather than "<"; each search resumes one past
    // the replacement.
    for (const auto& [from, to] : entities)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::char_traits<char>::length(from), to);
    return s;
}

} // namespace

std::optional<std::map<std::string, std::string>> ReadZip(const std::string& zip)
{
    // The end-of-central-directory record, searched from the end.
    if (zip.size() < 22)
        return std::nullopt;
    std::size_t eocd = std::string::npos;
    // The end record is 22 bytes plus an optional archive comment, so the scan starts where a
    // comment-less record would begin and steps back to offset 0.
    for (std::size_t at = zip.size() - 22;; --at) {
        if (le(zip, at, 4) == 0x06054b50) {
            eocd = at;
            break;
        }
        if (at == 0)
            return std::nullopt;
    }
    // Offset 10 holds the total entry count and offset 16 the start of the central directory.
    const std::uint32_t entries = le(zip, eocd + 10, 2);
    std::size_t at = le(zip, eocd + 16, 4);
    std::map<std::string, std::string> out;
    for (std::uint32_t e = 0; e < entries; ++e) {
        if (at + 46 > zip.size() || le(zip, at, 4) != 0x02014b50)
            return std::nullopt;
        const std::uint32_t method = le(zip, at + 10, 2);
        const std::uint32_t packed = le(zip, at + 20, 4);
        const std::uint32_t size = le(zip, at + 24, 4);
        const std::uint32_t nameLength = le(zip, at + 28, 2);
        const std::uint32_t extraLength = le(zip, at + 30, 2);
        const std::uint32_t commentLength = le(zip, at + 32, 2);
        const std::uint32_t local = le(zip, at + 42, 4);
        const std::string name = zip.substr(at + 46, nameLength);
        // Data follows the local header's 30 fixed bytes plus its own name and extra lengths, read
        // here because the local extra field may differ in length from the central one.
        if (local + 30 > zip.size() || le(zip, local, 4) != 0x04034b50)
            return std::nullopt;
        const std::size_t dataAt = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        if (dataAt + packed > zip.size())
            return std::nullopt;
        const std::string data = zip.substr(dataAt, packed);
        if (method == 0) {
            // A name seen twice keeps the last entry.
            out[name] = data;
        } else if (method == 8) {
            auto inflated = Inflate(data, size);
            if (!inflated)
                return std::nullopt;
            out[name] = std::move(*inflated);
        } else {
            return std::nullopt;
        }
        // Central entries are 46 fixed bytes followed by name, extra and comment.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return out;
}

std::map<std::string, std::string> WorksheetCells(const std::map<std::string, std::string>& parts,
                                                  const std::string& sheetPart)
{
    std::vector<std::string> shared;
    if (const auto it = parts.find("xl/sharedStrings.xml"); it != parts.end()) {
        // Each matching <si> holding a single <t> adds one string, and a cell's index is its place
        // in this list.
        static const std::regex si(R"(<si>\s*<t[^>]*>([^<]*)</t>\s*</si>)");
        for (std::sregex_iterator m(it->second.begin(), it->second.end(), si), end; m != end; ++m)
            shared.push_back(Unescape((*m)[1].str()));
    }
    std::map<std::string, std::string> cells;
    const auto sheet = parts.find(sheetPart);
    if (sheet == parts.end())
        return cells;
    // The r attribute must come first; a cell gives either a <v> value, kept as written, or an
    // inline <is><t> string, unescaped; cells with neither are left out.
    static const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"([^>]*)>(?:<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t></is>))re");
    for (std::sregex_iterator m(sheet->second.begin(), sheet->second.end(), cell), end; m != end; ++m) {
        const std::string attributes = (*m)[2].str();
        std::string value = (*m)[3].matched ? (*m)[3].str() : Unescape((*m)[4].str());
        // A t="s" value is an index into the shared list; a non-numeric value makes stoul throw,
        // and an index past the list gives a placeholder text.
        if (attributes.find("t=\"s\"") != std::string::npos) {
            const auto index = static_cast<std::size_t>(std::stoul(value));
            value = index < shared.size() ? shared[index] : "<missing shared string>";
        }
        cells[(*m)[1].str()] = value;
    }
    return cells;
}

} // namespace qm::test
