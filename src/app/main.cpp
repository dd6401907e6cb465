// qmx40xx: the QMX40XX evaluation tool.
#include <iostream>

#include "info_options.h"
#include "qmx4021_app.h"

int main(int argc, char** argv) {
    if (const auto status = qmx::AnswerInfoOption(argc, argv, std::cout))
        return *status;
    CQMX4021App app;
    return app.InitInstance(argc, argv);
}
