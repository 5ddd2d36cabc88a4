#include "viewer/curve/curve_file.h"

#include "viewer/link/little_endian.h"

#include <fstream>
#include <new>
#include <system_error>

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

} // namespace

std::string EncodeCurveRecords(std::span<const CurveRecord> records)
{
    std::string out;
    out.reserve(records.size() * kCurveRecordBytes);
    for (const CurveRecord& r : records) {
        PutInt32(out, r.channel);
        PutInt32(out, r.value);
        PutInt32(out, r.time);
    }
    return out;
}

std::optional<std::vector<CurveRecord>> DecodeCurveRecords(std::string_view bytes)
{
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

CurveFileStatus WriteCurveFile(const std::filesystem::path& path, std::span<const CurveRecord> records)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return CurveFileStatus::CannotOpen;
    const std::string bytes = EncodeCurveRecords(records);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? CurveFileStatus::Ok : CurveFileStatus::WriteError;
}

CurveFileStatus ReadCurveFile(const std::filesystem::path& path, std::vector<CurveRecord>& records)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return CurveFileStatus::CannotOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return CurveFileStatus::CannotOpen;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return CurveFileStatus::CannotOpen;
    if (size % kCurveRecordBytes != 0)
        return CurveFileStatus::BadSize;
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return CurveFileStatus::ReadError;
    }
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return CurveFileStatus::ReadError;
    try {
        auto decoded = DecodeCurveRecords(bytes);
        if (!decoded)
            return CurveFileStatus::BadSize;
        records = std::move(*decoded);
    } catch (const std::bad_alloc&) {
        return CurveFileStatus::ReadError;
    }
    return CurveFileStatus::Ok;
}

} // namespace qm::viewer
