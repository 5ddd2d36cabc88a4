/*
 * Tests the options dialog TOption, built over a fixture whose BenchContext wraps a VirtualClock,
 * a CountingEventPump and a NullStatusSink. After a connection, ChennalComChange is expected to
 * select the stored chip index without emitting currentIndexChanged. It is also expected to force
 * the link kind to kLinkQm7200 in both the list and the state. The link list is disabled and holds
 * six kinds, ChipText gives empty text for indices outside the list, and ShowModal blocks until
 * the dialog closes.
 */
#include "bench/core/options_form.h"

#include "platform/clock.h"
#include "platform/event_pump.h"

#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace qm::bench;

struct OptionsFormTest : testing::Test {
    qm::platform::VirtualClock clock;
    qm::platform::CountingEventPump pump;
    NullStatusSink status;
    // Members are built in declaration order, so the clock, pump and sink exist before context
    // refers to them, and context and forms exist before option is built from them.
    BenchContext context{clock, pump, status};
    BenchForms forms;
    TOption option{context, forms};
};

TEST_F(OptionsFormTest, AfterAConnectionShowsTheStoredChoicesAndSetsTheQm7200Link)
{
    option.CbSeluP->addItems({"A", "B", "C"});
    int chipChanges = 0;
    QObject::connect(option.CbSeluP, &QComboBox::currentIndexChanged, [&chipChanges] { ++chipChanges; });
    context.state.ChipState.ChipIndex = 2;
    // The link starts as RS232, so the check on the state shows that the call replaced it with
    // QM7200.
    context.state.ChipState.InterfaceKind = kLinkRs232;
    option.ChennalComChange();
    EXPECT_EQ(option.CbSeluP->currentIndex(), 2);
    EXPECT_EQ(option.SelLPT->currentIndex(), int(kLinkQm7200));
    EXPECT_EQ(context.state.ChipState.InterfaceKind, kLinkQm7200);
    EXPECT_EQ(chipChanges, 0);
}

TEST_F(OptionsFormTest, TheLinkListIsDisabledAndOffersTheSixKinds)
{
    EXPECT_FALSE(option.SelLPT->isEnabled());
    ASSERT_EQ(option.SelLPT->count(), 6);
    EXPECT_EQ(option.SelLPT->itemText(kLinkRs232), "RS232");
    EXPECT_EQ(option.SelLPT->itemText(kLinkSpecial), "Special");
    EXPECT_EQ(option.SelLPT->itemText(kLinkQm7200), "QM7200");
}

TEST_F(OptionsFormTest, ChipTextIsEmptyForAnIndexTheListDoesNotHave)
{
    option.CbSeluP->addItems({"QM7206"});
    EXPECT_EQ(option.ChipText(0), "QM7206");
    EXPECT_EQ(option.ChipText(1), "");
    EXPECT_EQ(option.ChipText(-1), "");
}

TEST_F(OptionsFormTest, ShowModalReturnsWhenTheDialogIsClosed)
{
    bool visibleWhileModal = false;
    // A zero-delay timer fires only when events are handled during ShowModal, so it sees the
    // dialog while that call is still blocking.
    QTimer::singleShot(0, &option, [&] {
        visibleWhileModal = option.isVisible() && option.isModal();
        option.close();
    });
    // A safety net so that a fault cannot hang the test run.
    QTimer::singleShot(10000, &option, [&] { option.hide(); });
    option.ShowModal();
    EXPECT_TRUE(visibleWhileModal);
    EXPECT_FALSE(option.isVisible());
    EXPECT_FALSE(option.isModal());
}

} // namespace
