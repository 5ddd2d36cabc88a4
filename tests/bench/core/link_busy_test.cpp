// Turns on the chip link: who is told about a refusal or a failure, and the
// dialogs that count as a wait while a command holds the link.
#include "bench/core/link_busy.h"
#include "bench/core/link_aware_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::bench {
namespace {

// Each text LinkBusy reports is appended to said, so the tests compare the full sequence of
// messages.
struct LinkBusyTest : testing::Test {
    LinkBusyTest()
    {
        busy.setReporter([this](const std::string& text) { said.push_back(text); });
    }
    LinkBusy busy;
    std::vector<std::string> said;
};

TEST_F(LinkBusyTest, OnlyTheUserIsToldAndATurnInsideAnotherKeepsItsAsker)
{
    {
        const LinkTurn background = busy.take(LinkAsker::Background);
        ASSERT_TRUE(background);
        const LinkTurn inner = busy.take(LinkAsker::User); // a step of the same work
        ASSERT_TRUE(inner);
        // The inner turn keeps the background asker of the outer turn, so the tell is marked as
        // told but not reported.
        inner.tell("no adapter");
        EXPECT_TRUE(inner.told());
        EXPECT_TRUE(said.empty()) << "background work is not reported";
    }
    {
        // take() with no asker is expected to act as a user command, so its tell below reaches the
        // reporter.
        const LinkTurn user = busy.take();
        EXPECT_FALSE(user.told()) << "a new command starts untold";
        user.tell("no adapter");
        {
            const LinkBusy::Scope wait(busy); // the command waits, handling events
            // While the command waits, each take is refused. The user's refusal is reported as
            // kStatusLinkBusy, while the background refusal is only counted.
            EXPECT_FALSE(busy.take(LinkAsker::Background));
            EXPECT_FALSE(busy.take(LinkAsker::User));
        }
        EXPECT_TRUE(busy.take()) << "after its wait the command goes on";
    }
    // said holds only the user command's tell and one busy message, while refusals counts both
    // refused takes.
    EXPECT_EQ(said, (std::vector<std::string>{"no adapter", kStatusLinkBusy}));
    EXPECT_EQ(busy.refusals(), 2);
    // Every turn has gone out of scope, so the link is no longer held.
    EXPECT_FALSE(busy.held());
}

// Notes whether the link was busy while a dialog was open.
struct NotingDialogs final : platform::DialogService {
    explicit NotingDialogs(LinkBusy& busy) : busy_(busy) {}
    std::vector<bool> busyWhileOpen;
    platform::MessageButton message(QWidget*, const platform::MessageRequest&) override
    {
        note();
        return platform::kButtonOk;
    }
    std::optional<QString> openFileName(QWidget*, const platform::FileRequest&) override { return note(), std::nullopt; }
    std::optional<QString> saveFileName(QWidget*, const platform::FileRequest&) override { return note(), std::nullopt; }
    std::optional<QColor> color(QWidget*, const QColor&) override { return note(), std::nullopt; }
    std::optional<QFont> font(QWidget*, const QFont&) override { return note(), std::nullopt; }
    bool openDocument(QWidget*, const QString&) override { return note(), false; }

private:
    // Captures busy() at the moment the dialog is opened.
    void note() { busyWhileOpen.push_back(busy_.busy()); }
    LinkBusy& busy_;
};

TEST_F(LinkBusyTest, ADialogShownWhileACommandHoldsTheLinkCountsAsAWait)
{
    NotingDialogs inner(busy);
    // LinkAwareDialogs wraps all six dialog kinds. The expected list is false six times while no
    // turn is held, then true six times while one is.
    LinkAwareDialogs dialogs(inner, busy);
    auto showAll = [&] {
        dialogs.message(nullptr, {});
        dialogs.openFileName(nullptr, {});
        dialogs.saveFileName(nullptr, {});
        dialogs.color(nullptr, QColor());
        dialogs.font(nullptr, QFont());
        dialogs.openDocument(nullptr, QString());
    };
    showAll();
    {
        const LinkTurn turn = busy.take();
        showAll();
    }
    EXPECT_EQ(inner.busyWhileOpen, (std::vector<bool>{false, false, false, false, false, false, //
                                                      true, true, true, true, true, true}));
    // Once the turn ends, the dialogs leave the link not busy.
    EXPECT_FALSE(busy.busy());
}

} // namespace
} // namespace qm::bench
