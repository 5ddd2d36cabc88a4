// What the user's chip commands say with no USB adapter connected: each one
// sends nothing, changes nothing, and says so in the status bar, on both
// link kinds that go through the adapter.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/forms/hex_keypad.h"
#include "bench/panels/ram_panel.h"

#include <QLabel>
#include <QPushButton>

#include <functional>
#include <string>

namespace qm::bench {
namespace {

// Starts with the shipped definitions and no adapter plugged in. It opens the RAM and ADC panels
// so their commands can run.
class NoAdapterCommandsTest : public testing_support::EmulatedBenchApp {
protected:
    void SetUp() override
    {
        copyShippedDefinitions();
        start();
        ASSERT_FALSE(chip().UsbDev.Opened);
        // Every entry in the address mask map is set, as for the RAM write in the link list test.
        definition().AddrMaskMap.fill(0xFF);
        menu("SMenu_RAM")->trigger();
        menu("SMenu_ADC")->trigger();
    }
    TQm_RAM& ram() { return *forms().QmRam; }
};

TEST_F(NoAdapterCommandsTest, EachCommandSaysThereIsNoAdapterAndChangesNothing)
{
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"keypad write on the RAM panel",
         [this] {
             forms().QmPopSelHex->setModalRunner([](TQmPopSelHex& k) {
                 k.ENumKeyPress('4');
                 k.ENumKeyPress('2');
             });
             ram().DataUpdate(true);
             ram().SGDMouseDown(ram().CellRect(3, 1).center()); // address 2
             ram().SGDDblClick();
         }},
        {"ADCRead", [this] { adc().BADCRead->click(); }},
        {"continuous reading", [this] { adc().BRDADC->click(); }},
        {"Read RAM", [this] { menu("Menu_ReadRAM")->trigger(); }},
    };
    // Each command is tried on both link kinds that go through the adapter.
    for (const std::uint16_t kind : {kLinkQm7200, kLinkSpecial}) {
        for (const auto& [name, command] : commands) {
            SCOPED_TRACE(std::string(name) + (kind == kLinkQm7200 ? " (QM7200)" : " (Special)"));
            chip().InterfaceKind = kind;
            // The registers, the ADC text and the status bar are reset before each command. A
            // change at register 2, the address the keypad write targets, or in the text would
            // show that the command acted.
            chip().RegImage.fill(0x5A);
            adc().TXADC->setText(QStringLiteral("before"));
            main().setStatusText(0, "");
            command();
            EXPECT_EQ(main().statusText(0), kStatusNoAdapter);
            EXPECT_EQ(chip().RegImage[2], 0x5A);
            EXPECT_EQ(adc().TXADC->text().toStdString(), "before");
            EXPECT_FALSE(state().Acq.AdcContinuous);
            // Continuous reading did not start: the flag stays false and the button keeps its STOP
            // label.
            EXPECT_EQ(adc().BRDADC->text().toStdString(), "STOP");
            // An empty wire means no frame was sent to the emulated adapter.
            EXPECT_TRUE(backend.wire().empty());
        }
    }
}

} // namespace
} // namespace qm::bench
