// One viewer to a producer: each record goes to whichever viewer copies it
// out first, so a second ENOB started on a live link would take part of the
// run, the run end perhaps, from the first. The real programs, in processes
// of their own: the substitute producer and a second ENOB against a viewer
// in this process, and two ENOBs started at once.
#include "tests/support/pump_until.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/app/enob_program.h"
#include "viewer/dialogs/button_ex.h"
#include "viewer/dialogs/dlg_curve_display.h"
#include "viewer/link/enob_app.h"

#include "tests/viewer/link/producer_process.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

// The samples the producer says it sent when its run ended.
std::optional<long> SamplesSent(const std::string& output)
{
    const auto at = output.find("run ended: ");
    long packets = 0, samples = 0, unsent = -1;
    if (at == std::string::npos
        || std::sscanf(output.c_str() + at, "run ended: %ld packets, %ld samples sent, %ld", &packets, &samples,
               &unsent) != 3
        || unsent != 0)
        return std::nullopt;
    return samples;
}

bool ExitedWith(const std::optional<int>& status, int code)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

TEST(TwoViewers, ASecondEnobStartedInARunTakesNothingAndTheFirstGetsTheWholeRun)
{
    test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--channels", "2", "--speed", "7", "--seconds", "2"});
    ASSERT_TRUE(producer.WaitReady());
    std::optional<long> sent;
    std::int64_t shown = -1;
    std::string secondSaid;
    std::optional<int> secondStatus;
    bool saveEnabled = false;
    const int code = RunEnobProgram(LinkNames::WithPrefix(producer.prefix()), {}, [&](CDlgENOBView& view, CENOBApp&) {
        QTimer::singleShot(0, &view, [&] {
            view.show();
            if (test::PumpUntil([&] { return view.runActive() && view.liveSampleCount() > 100; })) {
                test::ViewerProcess second(QM_ENOB, producer.prefix());
                // The rest of the run, with the second viewer started on it.
                test::PumpUntil([&] {
                    sent = SamplesSent(producer.output());
                    return sent && !view.runActive() && view.liveSampleCount() >= *sent;
                });
                shown = view.liveSampleCount();
                saveEnabled = view.curveDialog()->button(CDlgCurveDisplay::kSave)->isEnabled();
                secondStatus = second.WaitExit(5s);
                secondSaid = second.output();
            }
            view.close();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ExitedWith(secondStatus, 1)) << secondSaid;
    EXPECT_NE(secondSaid.find("ENOB: another ENOB (process " + std::to_string(::getpid()) + ")"), std::string::npos)
        << secondSaid;
    ASSERT_TRUE(sent) << producer.output();
    EXPECT_EQ(shown, *sent);
    EXPECT_TRUE(saveEnabled) << "the run end reached this viewer";
}

TEST(TwoViewers, OfTwoEnobsStartedAtOnceOneShowsTheStream)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--seconds", "1000"});
        ASSERT_TRUE(producer.WaitReady());
        std::optional<test::ViewerProcess> viewers[2];
        viewers[0].emplace(QM_ENOB, producer.prefix());
        viewers[1].emplace(QM_ENOB, producer.prefix());
        // The one turned away ends by itself; the other takes the run.
        std::optional<int> loser;
        ASSERT_TRUE(test::PumpUntil([&] {
            for (int i = 0; i < 2; ++i)
                if (viewers[i]->output().find("another ENOB") != std::string::npos)
                    loser = i;
            return loser.has_value();
        })) << viewers[0]->output() << viewers[1]->output();
        EXPECT_TRUE(ExitedWith(viewers[*loser]->WaitExit(), 1));
        test::ViewerProcess& winner = *viewers[1 - *loser];
        EXPECT_NE(viewers[*loser]->output().find("(process " + std::to_string(winner.pid()) + ")"), std::string::npos)
            << viewers[*loser]->output();
        // It answered the producer's request: its window is up.
        EXPECT_TRUE(producer.WaitOutput("viewer: window handle")) << producer.output();
        winner.Signal(SIGTERM);
        EXPECT_TRUE(ExitedWith(winner.WaitExit(), 0)) << winner.output();
        EXPECT_EQ(winner.output().find("another ENOB"), std::string::npos) << winner.output();
    }
}

} // namespace
} // namespace qm::viewer
