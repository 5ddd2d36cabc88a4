#pragma once
// What every benchmark that runs against an anchor prints: the machine's
// load, each round's own figure beside the anchor's and their ratio, and the
// medians last.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace qm::benchmarks {

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    if (!(in >> a >> b >> c))
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

// Rounds of one comparison: `ours` and `anchor` in the same unit, smaller is
// better, ratio ours / anchor.
class RoundTable {
public:
    RoundTable(std::string what, std::string unit, std::string anchorName)
        : what_(std::move(what)), unit_(std::move(unit)), anchor_(std::move(anchorName))
    {
    }

    void Begin() const
    {
        std::printf("%s (load average %s)\n", what_.c_str(), LoadAverage().c_str());
        std::printf("%6s %14s %14s %8s\n", "round", ("ours " + unit_).c_str(), (anchor_ + " " + unit_).c_str(), "ratio");
        std::fflush(stdout);
    }

    // `extra` is printed at the end of the round's line.
    void Add(double ours, double anchor, const std::string& extra = {})
    {
        ours_.push_back(ours);
        anchors_.push_back(anchor);
        ratios_.push_back(anchor > 0 ? ours / anchor : 0.0);
        std::printf("%6zu %14.3f %14.3f %8.3f %s\n", ratios_.size(), ours, anchor, ratios_.back(), extra.c_str());
        std::fflush(stdout);
    }

    void End() const
    {
        if (ratios_.empty())
            return;
        std::printf("%s, %zu rounds (load average %s): median ours %.3f %s, %s %.3f %s; ratio min %.3f max %.3f "
                    "median %.3f\n",
                    what_.c_str(), ratios_.size(), LoadAverage().c_str(), Median(ours_), unit_.c_str(),
                    anchor_.c_str(), Median(anchors_), unit_.c_str(),
                    *std::min_element(ratios_.begin(), ratios_.end()),
                    *std::max_element(ratios_.begin(), ratios_.end()), Median(ratios_));
        std::fflush(stdout);
    }

    double medianRatio() const { return Median(ratios_); }

private:
    std::string what_;
    std::string unit_;
    std::string anchor_;
    std::vector<double> ours_;
    std::vector<double> anchors_;
    std::vector<double> ratios_;
};

} // namespace qm::benchmarks
