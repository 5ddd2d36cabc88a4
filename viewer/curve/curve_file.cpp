/*
 * Converts curve records to and from their file image and moves that image to and from disk.
 * EncodeCurveRecords and DecodeCurveRecords handle only the byte layout. WriteCurveFile hands the
 * image to the platform's atomic write, and ReadCurveFile checks the size on disk, reads at most
 * the cap, then decodes. Each failure becomes a CurveFileStatus, and the reason text is filled
 * only when the caller passed a string.
 */
#include "viewer/curve/curve_file.h"

#include "viewer/objects/little_endian.h"

#include "platform/text_file.h"

#include <sys/stat.h>

namespace qm::viewer {

namespace {

void PutInt32(std::string& out, std::int32_t v)
{
    std::uint8_t bytes[4];
    WriteLe32(bytes, static_cast<std::uint32_t>(v));
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::int32_t GetInt32(const char* p)
{
    return static_cast<std::int32_t>(ReadLe32(reinterpret_cast<const std::uint8_t*>(p)));
}

void SetReason(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
}

} // namespace

std::string EncodeCurveRecords(std::span<const CurveRecord> records)
{
    std::string out;
    out.reserve(records.size() * kCurveRecordBytes);
    for (const CurveRecord& r : records) {
        // The field order fixes the byte offsets: channel at 0, value at 4, time at 8, as
        // DecodeCurveRecords reads them back.
        PutInt32(out, r.channel);
        PutInt32(out, r.value);
        PutInt32(out, r.time);
    }
    return out;
}

std::optional<std::vector<CurveRecord>> DecodeCurveRecords(std::string_view bytes)
{
    // One partial record refuses the whole image: 24 bytes give two records, 25 give nothing, and
    // an empty image gives zero records.
    if (bytes.size() % kCurveRecordBytes != 0)
        return std::nullopt;
    std::vector<CurveRecord> records(bytes.size() / kCurveRecordBytes);
    const char* p = bytes.data();
    for (CurveRecord& r : records) {
        r.channel = GetInt32(p);
        r.value = GetInt32(p + 4);
        r.time = GetInt32(p + 8);
        p += kCurveRecordBytes;
    }
    return records;
}

CurveFileStatus WriteCurveFile(const std::filesystem::path& path, std::span<const CurveRecord> records,
                               std::string* reason)
{
    std::string error;
    if (platform::writeFileAtomically(path, EncodeCurveRecords(records), &error))
        return CurveFileStatus::Ok;
    SetReason(reason, error);
    return CurveFileStatus::WriteError;
}

CurveFileStatus ReadCurveFile(const std::filesystem::path& path, std::vector<CurveRecord>& records,
                              std::string* reason)
{
    // Said in so many words, as it is what a user would not guess.
    struct stat st {};
    // Checked before reading, so an oversized file is refused without being loaded. Exactly
    // kMaxCurveFileBytes (1572864 bytes) still passes. When stat fails, the read below reports its
    // own error.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<std::uintmax_t>(st.st_size) > kMaxCurveFileBytes) {
        SetReason(reason, "Cannot load " + path.string() + ": it is larger than " + std::to_string(kMaxCurveFileBytes)
                      + " bytes, the " + std::to_string(kMaxCurveRecords) + " records a curve file holds at most");
        return CurveFileStatus::TooLarge;
    }
    std::string error;
    auto bytes = platform::readFileBytes(path, &error, kMaxCurveFileBytes);
    if (!bytes) {
        SetReason(reason, error);
        return CurveFileStatus::CannotOpen;
    }
    auto decoded = DecodeCurveRecords(*bytes);
    if (!decoded) {
        SetReason(reason, "Cannot load " + path.string() + ": its " + std::to_string(bytes->size())
                      + " bytes are not whole records of 12 bytes");
        return CurveFileStatus::BadSize;
    }
    // Assigned only here, so every failing path leaves the caller's records as they were.
    records = std::move(*decoded);
    return CurveFileStatus::Ok;
}

} // namespace qm::viewer
