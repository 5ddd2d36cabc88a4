// ENOB stream viewer: shows the sample stream of a producer running on the
// same machine; ends at once when no producer is there.
#include "viewer/app/enob_program.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return qm::viewer::RunEnobProgram();
}
