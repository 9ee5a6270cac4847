// Writes the compiled-in impulse tables of the modelled gear as C++ source:
//   vandrel-impulse-tables OUT_FOLDER      (writes OUT_FOLDER/ImpulseTables.h and ImpulseTables.cpp)

#include "ImpulseTableRecipes.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2 || argv[1][0] == 0)
    {
        std::cerr << "usage: vandrel-impulse-tables OUT_FOLDER\n";
        return 2;
    }

    std::string error;
    if (! vandrel::impulse::writeTables (vandrel::impulse::builtInRecipes(), argv[1], error))
    {
        std::cerr << "vandrel-impulse-tables: " << error << "\n";
        return 1;
    }
    return 0;
}
