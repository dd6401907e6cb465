// qmx40xx: the QMX40XX evaluation tool.
#include "qmx4021_app.h"

int main(int argc, char** argv) {
    CQMX4021App app;
    return app.InitInstance(argc, argv);
}
