#include "platform/qt/dialog_service.h"

#include <gtest/gtest.h>

namespace {

using namespace qm::platform;
using Kind = ScriptedDialogService::Kind;

TEST(DialogService, ABoxClosedWithoutAChoiceGivesItsCancelLikeButton)
{
    struct Case {
        unsigned buttons;
        MessageButton expected;
    };
    const Case cases[] = {
        {kButtonOk, kButtonOk},
        {kButtonYes, kButtonYes},
        {kButtonOk | kButtonCancel, kButtonCancel},
        {kButtonYes | kButtonNo, kButtonNo},
        {kButtonYes | kButtonNo | kButtonCancel, kButtonCancel},
        {kButtonAbort | kButtonRetry | kButtonIgnore, kButtonAbort},
        {kButtonRetry | kButtonIgnore, kButtonIgnore},
        {kButtonRetry, kButtonRetry},
        {kButtonNone, kButtonOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(escapeAnswer(c.buttons), c.expected);
    }
}

TEST(ScriptedDialogService, AnswersEachKindFromItsOwnQueueInOrder)
{
    ScriptedDialogService dialogs;
    dialogs.queueMessageAnswer(kButtonYes);
    dialogs.queueMessageAnswer(kButtonNo);
    dialogs.queueSaveFile(QStringLiteral("/tmp/out.csv"));
    dialogs.queueOpenFile(QStringLiteral("/tmp/in.ram"));
    dialogs.queueColor(QColor(Qt::yellow));
    dialogs.queueFont(QFont(QStringLiteral("Times New Roman"), 9));

    const MessageRequest question{"Title", "Go on?", MessageIcon::Question, kButtonYes | kButtonNo};
    EXPECT_EQ(dialogs.openFileName(nullptr, {"Load", "", "*.ram", "ram"}), QStringLiteral("/tmp/in.ram"));
    EXPECT_EQ(dialogs.message(nullptr, question), kButtonYes);
    EXPECT_EQ(dialogs.saveFileName(nullptr, {"Save", "QmADC.CSV", "*.CSV", "CSV"}), QStringLiteral("/tmp/out.csv"));
    EXPECT_EQ(dialogs.message(nullptr, question), kButtonNo);
    EXPECT_EQ(dialogs.color(nullptr, Qt::white), QColor(Qt::yellow));
    const auto font = dialogs.font(nullptr, QFont());
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family(), "Times New Roman");
    EXPECT_EQ(dialogs.unusedAnswers(), 0u);
}

TEST(ScriptedDialogService, CancelsWhatNoAnswerWasQueuedFor)
{
    ScriptedDialogService dialogs;
    EXPECT_EQ(dialogs.message(nullptr, {"", "Sure?", MessageIcon::None, kButtonOk | kButtonCancel}), kButtonCancel);
    EXPECT_EQ(dialogs.openFileName(nullptr, {}), std::nullopt);
    EXPECT_EQ(dialogs.saveFileName(nullptr, {}), std::nullopt);
    EXPECT_EQ(dialogs.color(nullptr, Qt::red), std::nullopt);
    EXPECT_EQ(dialogs.font(nullptr, QFont()), std::nullopt);
    // A queued "cancelled" answer is used like any other.
    dialogs.queueOpenFile(std::nullopt);
    dialogs.queueOpenFile(QStringLiteral("a.txt"));
    EXPECT_EQ(dialogs.openFileName(nullptr, {}), std::nullopt);
    EXPECT_EQ(dialogs.openFileName(nullptr, {}), QStringLiteral("a.txt"));
}

TEST(ScriptedDialogService, RecordsEveryRequestWithItsTexts)
{
    ScriptedDialogService dialogs;
    dialogs.message(nullptr, {"", "此通道連接的不是Fluke5500A!!", MessageIcon::None, kButtonYes});
    dialogs.saveFileName(nullptr, {"Save", "QmADC.CSV", "CSV (*.CSV)", "CSV"});
    dialogs.color(nullptr, QColor(1, 2, 3));
    ASSERT_EQ(dialogs.calls().size(), 3u);
    EXPECT_EQ(dialogs.calls()[0].kind, Kind::Message);
    EXPECT_EQ(dialogs.calls()[0].message.text, QStringLiteral("此通道連接的不是Fluke5500A!!"));
    EXPECT_EQ(dialogs.calls()[0].message.buttons, unsigned(kButtonYes));
    EXPECT_EQ(dialogs.calls()[1].kind, Kind::SaveFile);
    EXPECT_EQ(dialogs.calls()[1].file.fileName, "QmADC.CSV");
    EXPECT_EQ(dialogs.calls()[2].color, QColor(1, 2, 3));
    EXPECT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_EQ(dialogs.count(Kind::Font), 0);
}

} // namespace
