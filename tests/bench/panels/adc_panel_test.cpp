// The ADC panel over the emulated adapter: each control writes its own bits
// of its register through the chip link, the refresh draws what the image
// holds, and the readings show the converter result.
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include "bench/panels/adc_panel_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;
using Bytes = std::vector<std::uint8_t>;

void click(QWidget* widget)
{
    // The press and release go straight to the widget through sendEvent, at its centre, with no
    // hit testing. The release reports no buttons held, as a real one does.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // A press the panel left to its parent would send the release there too.
    EXPECT_TRUE(press.isAccepted()) << widget->objectName().toStdString();
    QCoreApplication::sendEvent(widget, &release);
}

void choose(QComboBox* list, int item)
{
    // Qt emits activated only on a user's choice, so it is emitted by hand to make the panel act
    // on the list.
    list->setCurrentIndex(item);
    emit list->activated(item);
}

// Field layout of the tests: four control registers and the result bytes.
constexpr int kReg0 = 0x10, kReg1 = 0x11, kReg2 = 0x12, kReg3 = 0x13;
constexpr int kResultH = 0x14, kResultM = 0x15, kResultL = 0x16;

class AdcPanelTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        startConnectedOnSpecialLink();
        // If starting the connected app failed fatally, the field setup is skipped and gtest does
        // not run the test body.
        if (HasFatalFailure())
            return;
        struct F {
            AdcField f;
            int address, width, shift;
        };
        // Each entry gives the register, the field's width in bits and the shift of its lowest
        // bit. For example, LDO has width 2 at shift 5, so it covers bits 6..5 (mask 0x60) of
        // kReg0. The three result bytes have width 0.
        const F fields[] = {
            {AdcField::ENLDO, kReg0, 1, 7}, {AdcField::LDO, kReg0, 2, 5}, {AdcField::REFOS, kReg0, 1, 4},
            {AdcField::INOSC, kReg0, 1, 3}, {AdcField::ADCEN, kReg0, 1, 2}, {AdcField::ENRB, kReg1, 1, 7},
            {AdcField::FRB, kReg1, 1, 6},   {AdcField::OSR, kReg1, 2, 4},   {AdcField::INX, kReg1, 2, 2},
            {AdcField::SDOH, kReg1, 1, 1},  {AdcField::TS, kReg1, 1, 0},    {AdcField::PGA, kReg2, 3, 5},
            {AdcField::ADGN, kReg2, 2, 3},  {AdcField::CH, kReg2, 1, 2},    {AdcField::DCSET, kReg3, 4, 4},
            {AdcField::ADCOH, kResultH, 0, 0}, {AdcField::ADCOM, kResultM, 0, 0}, {AdcField::ADCOL, kResultL, 0, 0},
        };
        for (const F& f : fields)
            definition().field(f.f) = TRegField{static_cast<std::uint16_t>(f.address), static_cast<std::uint8_t>(f.width),
                                                static_cast<std::uint8_t>(f.shift), 0, 1};
        // The PGA field has 3 bits and 8 gains, and ADGN has 2 bits and 4 gains. The refresh shows
        // the gain at the field's value, so 0xFF in kReg2 gives "x 128" and "ADGN = 8".
        definition().PgaGainTable = {1, 2, 4, 8, 16, 32, 64, 128};
        definition().AdgnGainTable = {1, 2, 4, 8};
        // Frames sent while starting and connecting are dropped, so writes() sees only what a test
        // causes.
        backend.clearWire();
    }

    void setImage(int address, std::uint8_t value)
    {
        // The app's image and the emulated chip's memory get the same byte, so a refresh and a
        // read through the link agree.
        chip().RegImage[static_cast<std::size_t>(address)] = value;
        backend.chip().memory[static_cast<std::size_t>(address)] = value;
    }
    std::uint8_t image(int address) const
    {
        return const_cast<AdcPanelTest*>(this)->chip().RegImage[static_cast<std::size_t>(address)];
    }
    // The chip-byte write frames sent since the last clearWire: (address, value).
    std::vector<std::pair<int, int>> writes() const
    {
        std::vector<std::pair<int, int>> out;
        // Frames shorter than 6 bytes are skipped, so f[5] is always in range. Of the rest, only
        // frames that start with 0xBE and have the top bit of their second byte clear are kept, as
        // (byte 2, byte 5).
        for (const auto& f : backend.commandFrames())
            if (f.size() >= 6 && f[0] == 0xBE && (f[1] & 0x80) == 0)
                out.emplace_back(f[2], f[5]);
        return out;
    }
    std::string text(QLabel* label) const { return label->text().toStdString(); }
};

TEST_F(AdcPanelTest, EachControlWritesItsFieldIntoTheImageByteThroughTheLink)
{
    TADCForm& p = adc();
    struct Case {
        const char* control;
        std::function<void()> act;
        int address;
        std::uint8_t before;
        std::uint8_t after;
    };
    const Case cases[] = {
        {"PEXOSC", [&] { click(p.PEXOSC); }, kReg0, 0x00, 0x08},
        {"PREFOS", [&] { click(p.PREFOS); }, kReg0, 0x00, 0x10},
        {"Label8 toggles REFOS", [&] { click(p.Label8); }, kReg0, 0xFF, 0xEF},
        {"ENLDO", [&] { click(p.ENLDO); }, kReg0, 0xFF, 0x7F},
        {"PENADC", [&] { click(p.PENADC); }, kReg0, 0x00, 0x04},
        {"TXLDO 10", [&] { choose(p.TXLDO, 2); }, kReg0, 0xFF, 0xDF},
        {"PENRB", [&] { click(p.PENRB); }, kReg1, 0x00, 0x80},
        {"VERBUFFon0", [&] { p.VERBUFFon0->click(); }, kReg1, 0x00, 0x80},
        {"VERBUFFoff1", [&] { p.VERBUFFoff1->click(); }, kReg1, 0x80, 0x00},
        {"PFRb", [&] { click(p.PFRb); }, kReg1, 0x40, 0x00},
        {"COMOSR 11", [&] { choose(p.COMOSR, 3); }, kReg1, 0x00, 0x30},
        {"TXINX 10", [&] { choose(p.TXINX, 2); }, kReg1, 0xFF, 0xFB},
        {"INX button 01 -> 10", [&] { p.INXButtons[1]->click(); }, kReg1, 0x04, 0x08},
        {"INX button 11 wraps to 00", [&] { p.INXButtons[3]->click(); }, kReg1, 0x0C, 0x00},
        {"PSDOH", [&] { click(p.PSDOH); }, kReg1, 0x00, 0x02},
        {"PTemp", [&] { click(p.PTemp); }, kReg1, 0xFF, 0xFE},
        {"TXPGAGN 111", [&] { choose(p.TXPGAGN, 7); }, kReg2, 0x00, 0xE0},
        {"TXADGN 01", [&] { choose(p.TXADGN, 1); }, kReg2, 0xFF, 0xEF},
        {"PVINP2", [&] { click(p.PVINP2); }, kReg2, 0x00, 0x04},
        {"PVINN2", [&] { click(p.PVINN2); }, kReg2, 0x00, 0x04},
        {"PVINP1", [&] { click(p.PVINP1); }, kReg2, 0xFF, 0xFB},
        {"PVINN1", [&] { click(p.PVINN1); }, kReg2, 0x04, 0x00},
        {"TXDCSET 0101", [&] { choose(p.TXDCSET, 5); }, kReg3, 0x0F, 0x5F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The image is set and drawn first so the control starts from the case's byte. The wire is
        // then cleared so only the action's frames are compared.
        setImage(c.address, c.before);
        p.DataUpdate();
        backend.clearWire();
        c.act();
        // There must be exactly one frame, holding the whole register byte with the field changed
        // and all other bits kept. For example, TXLDO item 2 on 0xFF clears mask 0x60 to give
        // 0x9F, then sets 0x40 to give 0xDF. TXADGN item 1 on 0xFF clears 0x18 and sets 0x08,
        // giving 0xEF.
        EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{c.address, c.after}}));
        EXPECT_EQ(image(c.address), c.after);
    }
}

TEST_F(AdcPanelTest, RefreshDrawsEveryFieldFromTheImage)
{
    TADCForm& p = adc();
    struct Case {
        std::uint8_t reg0, reg1, reg2, reg3;
        const char* lldo;
        const char* osr;
        const char* dcset;
        const char* pga;
        const char* adgn;
        const char* frb;
        const char* inosc;
        const char* refos;
        int inxShown;
        bool firstPair; // PVINP1/PVINN1 on
    };
    // In the third case, kReg1 0x14 gives OSR 01 ("80sps") and INX 01. kReg2 0x68 gives PGA 011,
    // which is gain 8, ADGN 01, which is 2, and CH 0, the first pair. kReg0 0x20 gives LDO 01
    // ("3.0V").
    const Case cases[] = {
        {0x00, 0x00, 0x00, 0x00, "3.3V", "ADC_CK = 10sps", "0*VRE", "x 1", "ADGN = 1", "FRb = full", "External",
         "OFF", 0, true},
        {0xFF, 0xFF, 0xFF, 0xFF, "2.4V", "ADC_CK = 2560sps", "-7/8*VRE", "x 128", "ADGN = 8", "FRb = 1/2",
         "Internal", "1.5V", 3, false},
        {0x20, 0x14, 0x68, 0x50, "3.0V", "ADC_CK = 80sps", "+4/8*VRE", "x 8", "ADGN = 2", "FRb = full", "External",
         "OFF", 1, true},
        {0x40, 0x68, 0x44, 0x80, "2.7V", "ADC_CK = 640sps", "0*VRE", "x 4", "ADGN = 1", "FRb = 1/2", "External",
         "OFF", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.reg0) << " " << int(c.reg1) << " " << int(c.reg2));
        setImage(kReg0, c.reg0);
        setImage(kReg1, c.reg1);
        setImage(kReg2, c.reg2);
        setImage(kReg3, c.reg3);
        p.DataUpdate();
        EXPECT_EQ(text(p.LLDO), c.lldo);
        EXPECT_EQ(text(p.TXOSR), c.osr);
        EXPECT_EQ(text(p.TXDCSETS), c.dcset);
        EXPECT_EQ(text(p.TXPGAGNS), c.pga);
        EXPECT_EQ(text(p.TXADGNS), c.adgn);
        EXPECT_EQ(text(p.TXFRb), c.frb);
        EXPECT_EQ(text(p.Label8), c.inosc);
        EXPECT_EQ(text(p.TXREFOS), c.refos);
        // Exactly one of the four INX buttons is visible: the one at the field's value, which the
        // list also selects.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(!p.INXButtons[static_cast<std::size_t>(k)]->isHidden(), k == c.inxShown) << "INX button " << k;
        EXPECT_EQ(p.TXINX->currentIndex(), c.inxShown);
        EXPECT_EQ(p.PVINP1->isOn(), c.firstPair);
        EXPECT_EQ(p.PVINN1->isOn(), c.firstPair);
        EXPECT_EQ(p.PVINP2->isOn(), !c.firstPair);
        EXPECT_EQ(p.PVINN2->isOn(), !c.firstPair);
        const bool enrb = (c.reg1 & 0x80) != 0;
        // PENRB shows Face when its bit is clear, while PENADC shows Off, so the two controls have
        // different idle states.
        EXPECT_EQ(p.PENRB->state(), enrb ? PanelState::On : PanelState::Face);
        EXPECT_EQ(p.VERBUFFoff0->isHidden(), !enrb);
        EXPECT_EQ(p.VERBUFFon0->isHidden(), enrb);
        // The one-gain pictures follow whether the PGA field, bits 7..5 of kReg2, is zero.
        const bool pgaZero = (c.reg2 & 0xE0) == 0;
        EXPECT_EQ(p.OneGain0on->isHidden(), !pgaZero);
        EXPECT_EQ(p.OneGain1off->isHidden(), pgaZero);
        EXPECT_EQ(p.ENLDO->isOn(), (c.reg0 & 0x80) != 0);
        EXPECT_EQ(p.PENADC->state(), (c.reg0 & 0x04) ? PanelState::On : PanelState::Off);
    }
}

TEST_F(AdcPanelTest, ResultLineFollowsTheResultBytesTheDivisorAndTheMode)
{
    TADCForm& p = adc();
    struct Case {
        const char* name;
        bool highDefined;
        Bytes image; // H, M, L
        Bytes values; // the result bytes' own copies
        int bitsIndex;
        const char* hex;
        const char* dec;
    };
    // The fourth case has zero Values yet shows 1234, and the fifth has 0xFF Values yet shows
    // FFFF. The line is therefore read from the image bytes. Index 8 divides by 256: 0x123456 /
    // 256 = 0x1234 = 4660. 0xFFFFFF is -1 as 24 bits, and -1 / 256 truncates to 0. Without ADCOH
    // only the two lower bytes count, giving 0xFFFF = 65535.
    const Case cases[] = {
        {"positive 24 bits", true, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}, 16, "123456", "1193046"},
        {"negative 24 bits", true, {0xFF, 0xFF, 0xFE}, {0xFF, 0xFF, 0xFE}, 16, "FFFFFFFE", "-2"},
        {"-1 on 16 bits truncates to 0", true, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, 8, "0", "0"},
        {"positive on 16 bits", true, {0x12, 0x34, 0x56}, {0, 0, 0}, 8, "1234", "4660"},
        {"16-bit result is never negative", false, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, 16, "FFFF", "65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        definition().field(AdcField::ADCOH).Defined = c.highDefined ? 1 : 0;
        setImage(kResultH, c.image[0]);
        setImage(kResultM, c.image[1]);
        setImage(kResultL, c.image[2]);
        definition().field(AdcField::ADCOH).Value = c.values[0];
        definition().field(AdcField::ADCOM).Value = c.values[1];
        definition().field(AdcField::ADCOL).Value = c.values[2];
        choose(p.TXADCObit, c.bitsIndex);
        // Changing the mode redraws the result line, which is why each mode's text can be read
        // right after it is chosen.
        choose(p.TXADCOMD, 0);
        EXPECT_EQ(text(p.TXADC), c.hex);
        choose(p.TXADCOMD, 1);
        EXPECT_EQ(text(p.TXADC), c.dec);
    }
}

TEST_F(AdcPanelTest, OutputBitsSetTheDivisorWithoutRedrawing)
{
    TADCForm& p = adc();
    const struct {
        int index;
        std::int32_t divisor;
    } cases[] = {{0, 65536}, {7, 512}, {8, 256}, {16, 1}};
    for (const auto& c : cases) {
        // The text is preset so that any redraw caused by the choice would show up as a change.
        p.TXADC->setText("unchanged");
        choose(p.TXADCObit, c.index);
        EXPECT_EQ(state().Acq.AdcDivisor, c.divisor);
        EXPECT_EQ(p.OutBitsIndex, c.index);
        EXPECT_EQ(text(p.TXADC), "unchanged");
    }
}

TEST_F(AdcPanelTest, BeforeAnyOutputChoiceTheResultShowsUnscaled)
{
    // A zero divisor is set as the state before any bits choice. The result 0x000100 is then shown
    // as 256, with no division applied.
    state().Acq.AdcDivisor = 0;
    adc().OutMode = 1;
    setImage(kResultH, 0x00);
    setImage(kResultM, 0x01);
    setImage(kResultL, 0x00);
    adc().DataUpdate();
    EXPECT_EQ(text(adc().TXADC), "256");
}

TEST_F(AdcPanelTest, AListItemBeyondTheFieldPutsTheListBackToTheFieldValue)
{
    definition().field(AdcField::INX).Width = 1;
    setImage(kReg1, 0x04); // INX = 1
    adc().DataUpdate();
    // With INX one bit wide, item 3 lies beyond the field's mask. The list returns to the field's
    // value 1, and neither the image nor Value changes.
    choose(adc().TXINX, 3);
    EXPECT_EQ(adc().TXINX->currentIndex(), 1);
    EXPECT_EQ(image(kReg1), 0x04);
    EXPECT_EQ(definition().field(AdcField::INX).Value, 1);
}

TEST_F(AdcPanelTest, ANarrowSelectorWrapsWithinItsMask)
{
    definition().field(AdcField::INX).Width = 1;
    setImage(kReg1, 0x04); // INX = 1, button INX01 shown
    adc().DataUpdate();
    // Stepping from 1 within a one-bit mask wraps to 0. The byte becomes 0x00, and button 0 takes
    // the place of button 1.
    adc().INXButtons[1]->click();
    EXPECT_EQ(image(kReg1), 0x00);
    EXPECT_FALSE(adc().INXButtons[0]->isHidden());
}

TEST_F(AdcPanelTest, ControlsOfAFieldNoDefinitionNamedNeverWriteRegisterZero)
{
    // A default field replaces the defined one. Controls on these fields must then send no frame
    // at all, and byte 0 of the image keeps its value.
    definition().field(AdcField::INOSC) = TRegField{};
    definition().field(AdcField::PGA) = TRegField{};
    setImage(0, 0x00);
    adc().DataUpdate();
    backend.clearWire();
    click(adc().PEXOSC);
    choose(adc().TXPGAGN, 3);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(image(0), 0x00);
}

TEST_F(AdcPanelTest, ARefusedWriteShowsTheOldValue)
{
    setImage(kReg0, 0x00);
    adc().DataUpdate();
    // Every frame that starts with 0xBE and has the top bit of its second byte clear fails as a
    // write. The image byte, the button and the field's Value all keep their old state.
    backend.faultFor = [](std::span<const std::uint8_t> f) {
        return f.size() >= 2 && f[0] == 0xBE && (f[1] & 0x80) == 0 ? qm::platform::TransferFault::FailWrite
                                                                    : qm::platform::TransferFault::None;
    };
    click(adc().ENLDO);
    EXPECT_EQ(image(kReg0), 0x00);
    EXPECT_FALSE(adc().ENLDO->isOn());
    EXPECT_EQ(definition().field(AdcField::ENLDO).Value, 0);
}

TEST_F(AdcPanelTest, ContinuousReadingRunsOnTheLinkTimerUntilStopped)
{
    TADCForm& p = adc();
    chip().InterfaceKind = kLinkQm7200;
    choose(p.TXADCObit, 16);
    choose(p.TXADCOMD, 0); // hexadecimal: the timer still shows decimal
    // The emulated chip answers from adcResults at key 2 while CH is 0. The value 0x000100 with
    // divisor 1 gives 256.
    backend.chip().adcResults[2] = {0x00, 0x01, 0x00};
    p.BRDADC->click();
    EXPECT_EQ(p.BRDADC->text(), "Reading");
    EXPECT_TRUE(state().Acq.AdcContinuous);
    EXPECT_TRUE(backend.chip().commandMode);
    // The link timer's handler is called directly to stand in for one tick.
    forms().QmUp->Timer1Timer();
    EXPECT_EQ(text(p.TXADC), "256");

    p.BRDADC->click();
    EXPECT_EQ(p.BRDADC->text(), "STOP");
    EXPECT_FALSE(state().Acq.AdcContinuous);
    EXPECT_FALSE(backend.chip().commandMode);
    p.TXADC->setText("stopped");
    // After stopping, a tick leaves the preset text, so the reading has come off the timer.
    forms().QmUp->Timer1Timer();
    EXPECT_EQ(text(p.TXADC), "stopped");
}

TEST_F(AdcPanelTest, ClosingThePanelStopsTheContinuousReading)
{
    // The panel is opened through its menu first so that ShowChild has a shown child to hide.
    main().MenuItem("SMenu_ADC")->trigger();
    adc().BRDADC->click();
    ASSERT_TRUE(state().Acq.AdcContinuous);
    main().ShowChild(&adc(), kSlotAdc, false);
    EXPECT_FALSE(state().Acq.AdcContinuous);
    EXPECT_EQ(adc().BRDADC->text(), "STOP");
    EXPECT_TRUE(adc().isHidden());
}

TEST_F(AdcPanelTest, SingleReadingShowsTheResultOfTheChosenInputPair)
{
    TADCForm& p = adc();
    chip().InterfaceKind = kLinkQm7200;
    choose(p.TXADCObit, 16);
    choose(p.TXADCOMD, 1);
    backend.chip().adcResults[2] = {0x12, 0x34, 0x56};
    // Key 2 answers for CH 0 and key 4 for CH 1. 0xFFFFFE shows as -2 in decimal mode, and each
    // reading leaves command mode afterwards.
    backend.chip().adcResults[4] = {0xFF, 0xFF, 0xFE};
    definition().field(AdcField::CH).Value = 0;
    p.BADCRead->click();
    EXPECT_EQ(text(p.TXADC), "1193046");
    EXPECT_FALSE(backend.chip().commandMode);

    definition().field(AdcField::CH).Value = 1;
    p.BADCRead->click();
    EXPECT_EQ(text(p.TXADC), "-2");
    EXPECT_FALSE(backend.chip().commandMode);
}

TEST_F(AdcPanelTest, ASingleReadingThatNeverGetsReadyChangesNothing)
{
    chip().InterfaceKind = kLinkQm7200;
    // With the emulated ready flag held at 1, the reading leaves the text untouched and still
    // takes the chip out of command mode.
    backend.chip().readyDefault = 1;
    adc().TXADC->setText("before");
    adc().BADCRead->click();
    EXPECT_EQ(text(adc().TXADC), "before");
    EXPECT_FALSE(backend.chip().commandMode);
}

TEST_F(AdcPanelTest, TemperatureReadingSetsTsAndShowsTheSensorResult)
{
    TADCForm& p = adc();
    setImage(kReg1, 0x00);
    p.DataUpdate();
    choose(p.TXADCObit, 16);
    choose(p.TXADCOMD, 1);
    backend.chip().adcResults[6] = {0x01, 0x00, 0x00};
    backend.clearWire();
    // The fixture's clock must advance at least 50 ms between the click and the end of the
    // reading.
    const auto before = clock.nowMs();
    p.BTempRead->click();
    EXPECT_EQ(image(kReg1), 0x01); // TS written through the link first
    EXPECT_EQ(definition().field(AdcField::TS).Value, 1);
    EXPECT_GE(clock.nowMs() - before, 50);
    EXPECT_EQ(text(p.TXADC), "256");
    EXPECT_FALSE(backend.chip().commandMode);
}

TEST_F(AdcPanelTest, TemperatureReadingWithoutTheAdapterOnlyTriesToWriteTs)
{
    TADCForm& p = adc();
    setImage(kReg1, 0x00);
    p.DataUpdate();
    // Both the emulated adapters and the app's device are closed. Setting TS then changes only
    // Value, not the image, and no reading is shown.
    backend.unplugAll();
    forms().QmUp->transport().CloseUsbDevice(chip().UsbDev);
    ASSERT_FALSE(chip().UsbDev.Opened);
    p.TXADC->setText("before");
    p.BTempRead->click();
    EXPECT_EQ(definition().field(AdcField::TS).Value, 1);
    EXPECT_EQ(image(kReg1), 0x00);
    EXPECT_EQ(text(p.TXADC), "before");
    EXPECT_FALSE(p.PTemp->isOn());
}

} // namespace
