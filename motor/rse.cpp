// Reading RockSim .rse motor files.
#include "motor/motor.h"

bool parseRseText(const std::string&, const std::string& fileName, std::vector<Motor>& motors,
                  std::string& error) {
    motors.clear();
    error = fileName + ": RockSim files are not read yet";
    return false;
}
