// The options form's link list as the user meets it from "Option" ->
// "Setup", with the emulated adapter: it shows the link the chip is on, the
// item it shows changes nothing when picked, and a register write the link
// it was moved to cannot carry says so.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/forms/hex_keypad.h"
#include "bench/panels/ram_panel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

namespace qm::bench {
namespace {

constexpr int k52R40 = 1; // its line in the shipped chip list
constexpr int kRegister = 0x40;

class LinkListTest : public testing_support::EmulatedBenchApp {
protected:
    TOption& option() { return *forms().Option; }
    static void choose(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // "Option" -> "Setup", `act` on the open form, then "關閉".
    void inSetup(const std::function<void()>& act)
    {
        QTimer::singleShot(0, &option(), [&] {
            act();
            option().BtClose->click();
        });
        menu("SMenu_Option")->trigger();
    }
    // The RAM panel's keypad write of `value` (two hex keys) at `address`.
    void writeOnRamPanel(int address, const char* value)
    {
        forms().QmPopSelHex->setModalRunner([value](TQmPopSelHex& k) {
            k.ENumKeyPress(value[0]);
            k.ENumKeyPress(value[1]);
        });
        TQm_RAM& ram = *forms().QmRam;
        ram.DataUpdate(true);
        ram.SGDMouseDown(ram.CellRect(address % 16 + 1, address / 16 + 1).center());
        ram.SGDDblClick();
    }
};

TEST_F(LinkListTest, A52R40StaysOnTheSpecialLinkTheListShowsUntilTheUserPicksAnother)
{
    copyShippedDefinitions();
    start();
    inSetup([&] { choose(option().CbSeluP, k52R40); });
    backend.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
    menu("USBScan")->trigger();
    ASSERT_TRUE(chip().UsbDev.Opened);
    ASSERT_EQ(chip().InterfaceKind, kLinkSpecial);
    menu("SMenu_RAM")->trigger();
    definition().AddrMaskMap.fill(0xFF);

    int shown = -1;
    inSetup([&] {
        shown = option().SelLPT->currentIndex();
        choose(option().SelLPT, shown);
    });
    EXPECT_EQ(shown, int(kLinkSpecial));
    EXPECT_EQ(option().SelLPT->currentText().toStdString(), "Special");
    EXPECT_EQ(chip().InterfaceKind, kLinkSpecial) << "picking the shown item changes nothing";
    writeOnRamPanel(kRegister, "42");
    EXPECT_EQ(backend.chip().memory[kRegister], 0x42);
    EXPECT_EQ(chip().RegImage[kRegister], 0x42);

    // On the QM7200 link only its registers 0 to 2 can be written.
    inSetup([&] { choose(option().SelLPT, kLinkQm7200); });
    ASSERT_EQ(chip().InterfaceKind, kLinkQm7200);
    backend.clearWire();
    main().setStatusText(0, "");
    writeOnRamPanel(kRegister, "17");
    EXPECT_EQ(main().statusText(0), kStatusNoQm7200Register);
    EXPECT_TRUE(backend.wire().empty());
    EXPECT_EQ(chip().RegImage[kRegister], 0x42);
    EXPECT_EQ(backend.chip().memory[kRegister], 0x42);
}

} // namespace
} // namespace qm::bench
