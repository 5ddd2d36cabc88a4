// Any bytes as a ".ccf" curve file: read from disk as the viewer reads it,
// refused exactly when its size is no multiple of 12, otherwise written back
// byte for byte; then replayed as the playback thread replays it (without the
// waits) and its speed class estimated as the curve page does.
#include "fuzz/fuzz_support.h"
#include "viewer/curve/curve_file.h"
#include "viewer/curve/curve_playback.h"
#include "viewer/curve/curve_rate_class.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

using namespace qm::viewer;

class CheckingSink final : public CurvePlaybackSink {
public:
    void AddPlaybackPoint(int channel, std::int32_t, std::int32_t) override
    {
        FUZZ_CHECK(channel >= 0 && channel <= 4);
        ++points;
    }
    void OnPlaybackSample(std::int32_t, std::uint8_t) override { ++samples; }

    std::size_t points = 0;
    std::size_t samples = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = qm::fuzz::WriteScratchFile("curve.ccf", bytes);
    std::vector<CurveRecord> records{{1, 2, 3}};
    const CurveFileStatus status = ReadCurveFile(file, records);
    if (size % kCurveRecordBytes != 0) {
        FUZZ_CHECK(status == CurveFileStatus::BadSize);
        FUZZ_CHECK(records.size() == 1); // a refused file leaves what was loaded
        return 0;
    }
    FUZZ_CHECK(status == CurveFileStatus::Ok);
    FUZZ_CHECK(records.size() == size / kCurveRecordBytes);
    FUZZ_CHECK(EncodeCurveRecords(records) == bytes);
    const auto decoded = DecodeCurveRecords(bytes);
    FUZZ_CHECK(decoded && *decoded == records);

    CheckingSink sink;
    CurvePlaybackStepper stepper(records, sink);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::int64_t delay = stepper.Step(i);
        const std::int64_t sleepMs = PlaybackSleepMs(delay);
        FUZZ_CHECK(sleepMs >= 0 && sleepMs <= (std::int64_t{1} << 32) / 10);
    }
    FUZZ_CHECK(sink.samples == records.size() && sink.points <= records.size());

    const std::uint8_t rateClass = EstimateRateClass(records);
    FUZZ_CHECK(rateClass <= 10);
    for (int position = 0; position <= SliderMaxForClass(rateClass); ++position) {
        const double span = XSpanForSlider(rateClass, position);
        FUZZ_CHECK(std::isfinite(span) && span > 0.0);
    }
    return 0;
}
