// The recovery options of the tools and the recovery they describe.
#include <cmath>
#include <numbers>

#include "tool/tool.h"

// Reads the parachute options and builds the list of recovery devices for a flight.
// takeRecoveryOption handles each option as it is parsed, checkRecoveryOptions then judges the
// combination, and recoveryFor makes the devices. That order matters, because the diameter and
// area forms of a canopy write to the same place and only the check refuses having both. The table
// follows the order of the option codes, which are turned into indexes by subtraction.
const struct option recoveryOptions[recoveryOptionCount] = {
    {"drogue", required_argument, nullptr, optionDrogue},
    {"drogue-area", required_argument, nullptr, optionDrogueArea},
    {"main", required_argument, nullptr, optionMain},
    {"main-area", required_argument, nullptr, optionMainArea},
    {"chute", required_argument, nullptr, optionChute},
    {"main-altitude", required_argument, nullptr, optionMainAltitude},
    {"deploy", required_argument, nullptr, optionDeploy},
    {"opening-delay", required_argument, nullptr, optionOpeningDelay},
    {"wind", required_argument, nullptr, optionWind},
    {"field-radius", required_argument, nullptr, optionFieldRadius},
    {"max-landing-speed", required_argument, nullptr, optionMaxLandingSpeed},
    {"max-deploy-speed", required_argument, nullptr, optionMaxDeploySpeed},
};

namespace {

// Marks a figure that is not known; test for it with std::isnan, as NaN does not even equal
// itself.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// "D_MM[:CD]"; `automatic` takes "auto[:CD]" instead of a diameter.
bool parseCanopy(const std::string& name, const std::string& text, bool automatic, CanopyOption& canopy,
                 std::string& error) {
    size_t colon = text.find(':');
    // Without a colon the position is npos and the whole text is taken as the size.
    std::string size = text.substr(0, colon);
    // The default Cd stands unless a :CD follows. For "auto" the diameter and drag area stay NaN,
    // and recoveryFor works out the area.
    canopy = CanopyOption{true, automatic, none, defaultCanopyCd, none};
    bool good = true;
    if (automatic) good = size == "auto";
    else good = parseNumber(size, canopy.diameter) && canopy.diameter > 0 && std::isfinite(canopy.diameter);
    if (good && colon != std::string::npos)
        good = parseNumber(text.substr(colon + 1), canopy.cd) && canopy.cd > 0 && std::isfinite(canopy.cd);
    if (!good) {
        error = name + ": '" + text + "' is not " +
                (automatic ? std::string("auto with an optional :CD, e.g. auto:0.8")
                           : std::string("a diameter in mm above 0 with an optional :CD above 0, e.g. 600:0.8"));
        return false;
    }
    if (!automatic) canopy.dragArea = canopyArea(canopy.diameter, canopy.cd);
    // A valid diameter can still give an area that underflows to 0 or overflows to infinity, so
    // the product is tested as well.
    if (!automatic && !(canopy.dragArea > 0 && std::isfinite(canopy.dragArea))) {
        error = name + ": '" + text + "' gives no usable drag area";
        return false;
    }
    return true;
}

bool parseArea(const std::string& name, const std::string& text, CanopyOption& canopy, std::string& error) {
    canopy = CanopyOption{true, false, none, none, none};
    if (!numberOption(name, text, positiveNumber, canopy.dragArea, error)) return false;
    // The positiveNumber test lets infinity through, so it is refused here.
    if (!std::isfinite(canopy.dragArea)) {
        error = name + ": '" + text + "' is not a drag area";
        return false;
    }
    return true;
}

}  // namespace

bool isRecoveryOption(int code) { return code >= optionDrogue && code < optionDrogue + recoveryOptionCount; }

// The diameter is in millimetres and the result in square metres: 600 mm with Cd 0.8 gives 0.8 *
// pi * 0.36 / 4, about 0.226.
double canopyArea(double diameter, double cd) {
    double d = diameter / 1000;
    return cd * (std::numbers::pi * d * d / 4);
}

bool takeRecoveryOption(int code, const char* value, RecoveryOptions& options, std::string& error) {
    const int slot = code - optionDrogue;
    const std::string name = std::string("--") + recoveryOptions[slot].name;
    if (options.given[slot]) {
        error = name + " is given twice";
        return false;
    }
    options.given[slot] = true;
    const std::string text = value;
    if (text.empty()) {
        error = name + " needs a value";
        return false;
    }
    switch (code) {
        case optionDrogue: return parseCanopy(name, text, false, options.drogue, error);
        case optionDrogueArea: return parseArea(name, text, options.drogue, error);
        case optionMain: return parseCanopy(name, text, false, options.main, error);
        case optionMainArea: return parseArea(name, text, options.main, error);
        // A --chute is stored as the main canopy, so everything that asks for a main accepts it
        // too.
        case optionChute: return parseCanopy(name, text, true, options.main, error);
        case optionMainAltitude: return numberOption(name, text, positiveNumber, options.mainAltitude, error);
        case optionDeploy:
            if (text != "ejection" && text != "apogee") {
                error = name + ": '" + text + "' is not one of ejection, apogee";
                return false;
            }
            options.atApogee = text == "apogee";
            return true;
        case optionOpeningDelay: return numberOption(name, text, notNegativeNumber, options.openingDelay, error);
        case optionWind: return numberOption(name, text, notNegativeNumber, options.wind, error);
        case optionFieldRadius: return numberOption(name, text, positiveNumber, options.fieldRadius, error);
        case optionMaxLandingSpeed: return numberOption(name, text, positiveNumber, options.maxLandingSpeed, error);
        case optionMaxDeploySpeed: return numberOption(name, text, positiveNumber, options.maxDeploySpeed, error);
    }
    error = "unexpected option";
    return false;
}

bool checkRecoveryOptions(const RecoveryOptions& options, std::string& error) {
    auto given = [&](int code) { return options.given[code - optionDrogue]; };
    if (given(optionDrogue) && given(optionDrogueArea)) {
        error = "give one of --drogue and --drogue-area";
        return false;
    }
    if (int(given(optionMain)) + int(given(optionMainArea)) + int(given(optionChute)) > 1) {
        error = "give one of --main, --main-area and --chute";
        return false;
    }
    // The canopy's own flag is set by --main, --main-area and --chute alike, so one test covers
    // all three.
    if (given(optionMainAltitude) && !options.main.given) {
        error = "--main-altitude needs --main, --main-area or --chute";
        return false;
    }
    // Without a height of its own the main would get the same trigger as the drogue in
    // recoveryFor, and both would open together.
    if (options.drogue.given && options.main.given && !given(optionMainAltitude)) {
        error = "--main-altitude M is needed with a drogue and a main";
        return false;
    }
    const int deviceOptions[] = {optionDeploy, optionOpeningDelay, optionWind, optionFieldRadius,
                                 optionMaxLandingSpeed, optionMaxDeploySpeed};
    // These options mean nothing without a parachute; --main-altitude is not in the list because
    // it needs a main, which is tested above.
    for (int code : deviceOptions) {
        if (given(code) && !recoveryAsked(options)) {
            error = std::string("--") + recoveryOptions[code - optionDrogue].name +
                    " needs a recovery device (--drogue, --main or --chute)";
            return false;
        }
    }
    return true;
}

bool recoveryAsked(const RecoveryOptions& options) { return options.drogue.given || options.main.given; }

// The main diameter, in millimetres, is used only for an automatic canopy. Without a drogue or a
// main the result has no devices.
Recovery recoveryFor(const RecoveryOptions& options, double ejectionTime, double mainDiameter) {
    Recovery recovery{};
    auto first = [&](double dragArea) {
        // A NaN ejection time means there is no ejection to wait for, so the device opens at
        // apogee, just as with --deploy apogee.
        if (options.atApogee || std::isnan(ejectionTime)) return RecoveryDevice{dragArea, deployAtApogee, 0, 0, 0};
        return RecoveryDevice{dragArea, deployAtTime, ejectionTime, 0, 0};
    };
    // The drogue is entered before the main, so it is device 0 whenever there is one.
    if (options.drogue.given) recovery.devices[recovery.deviceCount++] = first(options.drogue.dragArea);
    if (options.main.given) {
        double area = options.main.automatic ? canopyArea(mainDiameter, options.main.cd) : options.main.dragArea;
        RecoveryDevice main = first(area);
        // A given height replaces the apogee or ejection trigger for the main only; the drogue
        // keeps its own.
        if (!std::isnan(options.mainAltitude)) main = RecoveryDevice{area, deployAtHeight, 0, options.mainAltitude, 0};
        recovery.devices[recovery.deviceCount++] = main;
    }
    // The delay is filled in last because the devices above are built with 0, and it applies to
    // drogue and main alike.
    for (int i = 0; i < recovery.deviceCount; ++i) recovery.devices[i].openingDelay = options.openingDelay;
    return recovery;
}
