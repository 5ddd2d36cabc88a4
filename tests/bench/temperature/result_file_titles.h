#pragma once
// The titles of the temperature test's result files as the files carry them:
// the Chinese words in Big5 (the bytes spelled out, so that no converter of
// the code under test is trusted to make the expectation).
#include <string>

namespace qm::bench::testing_support {

inline const std::string kBig5Mean = "\xA5\xAD\xA7\xA1\xAD\xC8";        // 平均值
inline const std::string kBig5Compare = "\xA4\xF1\xB8\xFB\xAD\xC8";     // 比較值
inline const std::string kBig5Temperature = "\xB7\xC5\xAB\xD7";         // 溫度
inline const std::string kBig5Humidity = "\xC0\xE3\xAB\xD7";            // 濕度

// The figure titles of the run, summary and full sample files.
inline const std::string kBig5FigureTitles
    = kBig5Mean + ", VPP(nV), RMS Noise(nV), Enob, VPP(count), RMS Noise(count), Noise Free, " + kBig5Compare;

// Line 2 of the summary file with both channels.
inline const std::string kBig5AdcTempTitles = " ,ADC-" + kBig5Mean
    + ", ADC-VPP(nV), ADC-RMS Noise(nV), ADC-Enob, ADC-VPP(count), ADC-RMS Noise(count), ADC-Noise Free, Temp-"
    + kBig5Mean + ", Temp-VPP(nV), Temp-RMS Noise(nV), Temp-Enob, Temp-VPP(count), Temp-RMS Noise(count), "
                  "Temp-Noise Free, ";

// The temperature channel's titles in a full sample file.
inline const std::string kBig5TempChannelTitles = "Temp-" + kBig5Mean
    + ", Temp-VPP(nV), Temp-RMS Noise(nV), Temp-Enob, Temp-VPP(count), Temp-RMS Noise(count), Temp-Noise Free";

} // namespace qm::bench::testing_support
