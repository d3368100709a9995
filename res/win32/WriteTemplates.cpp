// murello_write_rc <file>: writes the resource script of the shared description (Templates.rc).
#include <fstream>
#include <iostream>

#include "res/ResourceScript.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: murello_write_rc <file>\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << murello::res::ResourceScript();
    out.close();
    if (!out) {
        std::cerr << "murello_write_rc: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
