// jet4 create-demo PATH: a demo Parcelon database, made from nothing.
#include <iostream>

#include "jet/os/drive_path.h"
#include "tools/demo/parcelon_demo.h"
#include "tools/jet4/commands.h"
#include "tools/jet4/options.h"

namespace jet4 {

int runCreateDemo(const Args& args) {
    Parsed p = parseArgs(args, {}, 1, 1);
    demo::parcelon::createDemo(jet::os::pathFromUtf8(p.positional[0]));
    std::cout << "Created the demo database " << p.positional[0] << " (tables Master and Panel).\n";
    return 0;
}

}  // namespace jet4
