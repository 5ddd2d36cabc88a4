// The main window's "Read RAM" command on the whole program with the
// emulated adapter.
#include "bench/link/chip_serial_frames.h"
#include "bench/link/read_ram.h"
#include "tools/sim/pty_pair.h"

#include "tests/bench/app/emulated_bench_app_fixture.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

class ReadRamMenuTest : public testing_support::EmulatedBenchApp {};

TEST_F(ReadRamMenuTest, ReadsTheChipIntoTheImage)
{
    backend.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    start();
    // Scanning opens the emulated adapter. The special kind is then set, so Read RAM uses its
    // block plan, which skips addresses 26 and 27.
    menu("USBScan")->trigger();
    ASSERT_TRUE(chip().UsbDev.Opened);
    chip().InterfaceKind = kLinkSpecial;
    // Memory holds a+1 truncated to a byte, so every read address differs from the zeroed image.
    for (std::size_t a = 0; a < backend.chip().memory.size(); ++a)
        backend.chip().memory[a] = static_cast<std::uint8_t>(a + 1);
    chip().RegImage.fill(0);

    menu("Menu_ReadRAM")->trigger();
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(chip().RegImage[a], (a == 26 || a == 27) ? 0 : static_cast<std::uint8_t>(a + 1)) << a;
}

TEST_F(ReadRamMenuTest, WithoutAnAdapterNothingChanges)
{
    start();
    chip().InterfaceKind = kLinkSpecial;
    chip().RegImage.fill(0x5A);
    menu("Menu_ReadRAM")->trigger();
    // With no adapter found, the image keeps 0x5A and the status bar shows the no-adapter text
    // rather than a read failure.
    EXPECT_EQ(chip().RegImage[0], 0x5A);
    // Nothing was asked of the chip: no word of it failing.
    EXPECT_EQ(main().statusText(0), kStatusNoAdapter);
}

TEST_F(ReadRamMenuTest, ASilentChipOnRs232IsReportedInTheStatusBar)
{
    start();
    // COM1 opens, but nothing answers on it.
    tools::PtyPair line;
    std::filesystem::create_directories(folder.file("ports"));
    std::filesystem::create_symlink(line.slavePath(), folder.file("ports/COM1"));
    TOption& option = *forms().Option;
    // setCurrentIndex does not emit activated, so the signal is emitted by hand. That runs the
    // handlers that choose the RS232 link and open COM1.
    for (const auto& [list, index] : {std::pair{option.SelLPT, int(kLinkRs232)}, std::pair{option.TXCOM, 0}}) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    ASSERT_TRUE(chip().ChipLink.Opened);
    // Clearing the status first makes the check see only what Read RAM wrote.
    main().setStatusText(0, "");
    menu("Menu_ReadRAM")->trigger();
    EXPECT_EQ(main().statusText(0), kReadRamFailedText);
}

TEST_F(ReadRamMenuTest, WithoutASerialPortNothingIsAskedAndTheStatusBarSaysSo)
{
    start();
    chip().InterfaceKind = kLinkRs232; // and no port chosen
    chip().RegImage.fill(0x5A);
    main().setStatusText(0, "");
    menu("Menu_ReadRAM")->trigger();
    // With RS232 chosen but no port opened, the command sends nothing, keeps the image and reports
    // kStatusNoSerialPort.
    EXPECT_EQ(main().statusText(0), kStatusNoSerialPort);
    EXPECT_EQ(chip().RegImage[0], 0x5A);
}

} // namespace
} // namespace qm::bench
