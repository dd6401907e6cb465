// qmx40xx: the QMX40XX evaluation tool.
#include <iostream>

#include "info_options.h"
#include "qmx4021_app.h"

// The printing options are answered before the application object exists; a --board without its
// value ends the program with status 2.
int main(int argc, char** argv) {
    if (const auto status = qmx::AnswerInfoOption(argc, argv, std::cout))
        return *status;
    std::string board;
    if (const auto status = qmx::ReadBoardOption(argc, argv, board, std::cerr))
        return *status;
    CQMX4021App app;
    return app.InitInstance(argc, argv, board);
}
