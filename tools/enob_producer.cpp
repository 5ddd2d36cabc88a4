// Substitute producer for the ENOB viewer: creates the link's named objects,
// sends one run of samples, figures and run end, reports the viewer's
// messages and removes the objects at exit (SIGINT/SIGTERM included).
#include "tools/producer/producer_run.h"
#include "tools/producer/stream_producer.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace {

std::atomic<bool> gStop {false};

extern "C" void OnStopSignal(int)
{
    gStop.store(true);
}

} // namespace

int main(int argc, char** argv)
{
    qm::tools::ProducerOptions options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << qm::tools::ProducerUsage();
            return 0;
        }
    }
    if (!qm::tools::ParseProducerOptions(args, options, error)) {
        std::cerr << "enob_producer: " << error << "\n" << qm::tools::ProducerUsage();
        return 2;
    }

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    qm::tools::StreamProducer producer(qm::viewer::LinkNames::WithPrefix(options.prefix));
    if (!producer.Create(&error)) {
        std::cerr << "enob_producer: cannot create the link objects: " << error << "\n";
        return 1;
    }
    std::cout << "enob_producer: ready, " << options.channels << " channel(s), speed class " << options.speedClass
              << ", " << options.seconds << " s" << std::endl;
    qm::tools::RunProducer(producer, options, gStop, std::cout);
    producer.Remove();
    return 0;
}
