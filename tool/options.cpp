// Options of the tools: numeric options, the messages for options
// getopt_long did not take, and the airframe options.
#include "tool/tool.h"

#include <cstring>

// Stores, checks and converts option values, and words the errors for options that getopt_long
// refuses. During parsing takeAirframeOption passes the text to takeOptionValue, which only stores
// it; after parsing airframeFigures checks which options were combined and converts them through
// numberOption. takeOptionValue and numberOption also serve other option groups. The order of the
// table has to follow the option codes, since slotOf turns a code into an index by subtraction.
const struct option airframeOptions[airframeOptionCount] = {
    {"diameter", required_argument, nullptr, optionDiameter},
    {"area", required_argument, nullptr, optionArea},
    {"dry-mass", required_argument, nullptr, optionDryMass},
    {"cd", required_argument, nullptr, optionCd},
    {"drag", required_argument, nullptr, optionDrag},
    {"site-altitude", required_argument, nullptr, optionSiteAltitude},
};

namespace {

int slotOf(int code) { return code - optionDiameter; }

std::string nameOf(int code) { return std::string("--") + airframeOptions[slotOf(code)].name; }

// The value of an airframe option, checked against its range.
bool airframeNumber(const AirframeOptions& options, int code, NumberRange range, double& value,
                    std::string& error) {
    return numberOption(nameOf(code), options.values[slotOf(code)], range, value, error);
}

}  // namespace

bool numberOption(const std::string& option, const std::string& text, NumberRange range, double& value,
                  std::string& error) {
    if (!parseNumber(text, value)) {
        error = option + ": '" + text + "' is not a number";
        return false;
    }
    // Written as a negated comparison so that NaN is refused too.
    if (range == positiveNumber && !(value > 0)) {
        error = option + ": " + text + " is not positive";
        return false;
    }
    if (range == notNegativeNumber && value < 0) {
        error = option + ": " + text + " is negative";
        return false;
    }
    return true;
}

std::string optionName(const struct option* options, int code) {
    for (const struct option* o = options; o->name != nullptr; ++o)
        if (o->val == code) return std::string("--") + o->name;
    return "?";
}

std::string optionErrorMessage(int code, int badOption, const char* argument, const struct option* options) {
    // Codes below 0x100 are the characters of short options; the codes of long options start at
    // 0x100.
    bool shortOption = badOption > 0 && badOption < 0x100;
    // getopt_long reports a missing value with ':' when its option string asks for that; the rest
    // of the function handles the other refusals.
    if (code == ':') {
        if (shortOption) return std::string("-") + static_cast<char>(badOption) + " needs a value";
        return optionName(options, badOption) + " needs a value";
    }
    // A known long option's code here means that it was written with =VALUE although it takes
    // none.
    if (badOption >= 0x100) return optionName(options, badOption) + " takes no value";
    if (shortOption) return std::string("unknown option '-") + static_cast<char>(badOption) + "'";

    // A long option that is not in the table, or the start of several.
    std::string word = argument != nullptr ? argument : "";
    if (word.compare(0, 2, "--") != 0) return "unknown option '" + word + "'";
    // Takes what lies between the dashes and any '=': in "--site=100" the '=' is at 6, so 4
    // characters are taken and the name is "site".
    std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
    // An empty name, as in "--=5", would be a prefix of every option and look ambiguous.
    if (name.empty()) return "unknown option '" + word + "'";
    std::string matches;
    int count = 0;
    for (const struct option* o = options; o->name != nullptr; ++o) {
        // getopt_long accepts unique beginnings of long names, so several matches mean ambiguity.
        // With the airframe options alone, "--d" matches --diameter, --dry-mass and --drag.
        if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
            matches += std::string(count ? ", --" : "--") + o->name;
            ++count;
        }
    }
    if (count > 1) return "option '--" + name + "' is ambiguous: " + matches;
    return "unknown option '--" + name + "'";
}

// The count must not include a terminator of the caller's table, as the airframe options would
// then stand behind it and not be found.
std::vector<struct option> withAirframeOptions(const struct option* own, int count) {
    std::vector<struct option> table(own, own + count);
    table.insert(table.end(), airframeOptions, airframeOptions + airframeOptionCount);
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

bool isAirframeOption(int code) {
    return code >= optionDiameter && code < optionDiameter + airframeOptionCount;
}

bool takeAirframeOption(int code, const char* value, AirframeOptions& options, std::string& error) {
    if (!isAirframeOption(code)) {
        error = "option code " + std::to_string(code) + " is not an airframe option";
        return false;
    }
    return takeOptionValue(nameOf(code), value, options.given[slotOf(code)], options.values[slotOf(code)], error);
}

bool takeOptionValue(const std::string& name, const char* value, bool& given, std::string& stored,
                     std::string& error) {
    if (given) {
        error = name + " is given twice";
        return false;
    }
    if (value == nullptr || *value == '\0') {
        error = name + " needs a value";
        return false;
    }
    // Marked as given only once the value is accepted; a refused call changes nothing but the
    // error.
    given = true;
    stored = value;
    return true;
}

bool airframeFigures(const AirframeOptions& options, Airframe& figures, std::string& error) {
    auto given = [&](int code) { return options.given[slotOf(code)]; };
    figures = Airframe{};
    // Equal flags mean both or neither was given, so this one comparison refuses both cases; --cd
    // and --drag are tested in the same way.
    if (given(optionDiameter) == given(optionArea)) {
        error = "give exactly one of --diameter and --area";
        return false;
    }
    if (!given(optionDryMass)) {
        error = "--dry-mass KG is required";
        return false;
    }
    if (given(optionCd) == given(optionDrag)) {
        error = "give exactly one of --cd and --drag";
        return false;
    }
    if (given(optionDiameter)) {
        double diameter = 0;
        if (!airframeNumber(options, optionDiameter, positiveNumber, diameter, error)) return false;
        figures.referenceArea = areaFromDiameter(diameter);
        // Squaring can underflow to 0 or overflow; subtracting infinity from itself gives NaN,
        // which differs from 0, so the second test catches an infinite area.
        if (!(figures.referenceArea > 0) || figures.referenceArea - figures.referenceArea != 0) {
            error = "--diameter: " + options.values[slotOf(optionDiameter)] + " gives no usable area";
            return false;
        }
    } else if (!airframeNumber(options, optionArea, positiveNumber, figures.referenceArea, error)) {
        return false;
    }
    if (!airframeNumber(options, optionDryMass, positiveNumber, figures.dryMass, error)) return false;
    if (given(optionSiteAltitude) &&
        !airframeNumber(options, optionSiteAltitude, anyNumber, figures.siteAltitude, error))
        return false;
    if (given(optionCd)) {
        double cd = 0;
        if (!airframeNumber(options, optionCd, notNegativeNumber, cd, error)) return false;
        // A single row at Mach 0 stands for a Cd given as a number, and dragSource stays empty.
        figures.drag.machValues.push_back(0.0);
        figures.drag.cdValues.push_back(cd);
    } else {
        // Only the name is kept; the drag table is still empty on return and has to be filled from
        // that source by the caller.
        figures.dragSource = options.values[slotOf(optionDrag)];
    }
    return true;
}
