// The motor catalogue: one JSON array of motor entries, read with RapidJSON's
// event reader (iterative, so no nesting can exhaust the stack), and the
// catalogue's name matching.
#include "motor/motor.h"
#include "motor/text.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstring>

namespace {

// A designation that a name can find: a letter or digit in it (beyond
// ASCII, any character counts as one).
bool namesSomething(const std::string& designation) {
    for (char c : designation) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80) return true;
    }
    return false;
}

// The JSON keys that are read.
enum Field {
    fieldNone,
    fieldDesignation,
    fieldCommonName,
    fieldMakerAbbrev,
    fieldMaker,
    fieldDiameter,
    fieldLength,
    fieldTotalWeight,
    fieldPropWeight,
    fieldDelays,
    fieldAvailability,
    fieldCertOrg,
    fieldType,
    fieldCaseInfo,
    fieldPropInfo,
    fieldSparky,
    fieldSamples,
};

// These values index kindNames below, so the two lists must keep the same order.
enum FieldKind { kindString, kindNumber, kindBool, kindSamples };

// Ties each JSON key to its field and to the kind of value it must hold. Key() searches it by
// exact, case-sensitive name and kindOf() by field. A key that is not listed leaves the field at
// fieldNone, and its value is passed over without complaint.
const struct {
    const char* key;
    Field field;
    FieldKind kind;
} fieldTable[] = {
    {"designation", fieldDesignation, kindString},
    {"commonName", fieldCommonName, kindString},
    {"manufacturerAbbrev", fieldMakerAbbrev, kindString},
    {"manufacturer", fieldMaker, kindString},
    {"diameter", fieldDiameter, kindNumber},
    {"length", fieldLength, kindNumber},
    {"totalWeightG", fieldTotalWeight, kindNumber},
    {"propWeightG", fieldPropWeight, kindNumber},
    {"delays", fieldDelays, kindString},
    {"availability", fieldAvailability, kindString},
    {"certOrg", fieldCertOrg, kindString},
    {"type", fieldType, kindString},
    {"caseInfo", fieldCaseInfo, kindString},
    {"propInfo", fieldPropInfo, kindString},
    {"sparky", fieldSparky, kindBool},
    {"samples", fieldSamples, kindSamples},
};

// Indexed by FieldKind in wrongKind(), to complete a message such as "'diameter' is not a number".
const char* const kindNames[] = {"a string", "a number", "true or false", "an array of [t, F] pairs"};

// One entry while it is read.
struct Entry {
    // Filled value by value as the keys arrive in any order; finishEntry() judges it once the
    // whole object has been read.
    Motor motor;
    std::string key;             // the key whose value comes next
    Field field;                 // its field, fieldNone for one that is skipped
    bool hasSamples, hasTotal, hasPropellant;
    std::string maker;           // manufacturerAbbrev
    std::string problem;         // the first impossible value, "" while there is none
    // The first two numbers of the point being read, time and then thrust. pointCount goes on
    // counting past 2, so that finishPoint() can tell a point that is too long.
    double pointValues[2];
    int pointCount;
};

// Where in the document the next event belongs.
enum Place { placeDocument, placeList, placeEntry, placeSamples, placePoint };

// The handler that RapidJSON calls for each event. The place field is the state of a small state
// machine: the list, an entry in it, the samples array, a point. A callback that returns false
// stops the whole parse. A bad value inside an entry returns true and costs only that entry. The
// pointers are borrowed and must outlive the parse.
struct CatalogueReader {
    const std::string* text;
    const std::string* fileName;
    const rapidjson::MemoryStream* stream;
    Catalogue* catalogue;
    std::string failure;  // why the reader stopped the parse
    int depth = 0;        // arrays and objects open
    // Set to 1 when a skipped array or object opens, raised and lowered with each one nested in
    // it, and back at 0 when it closes. While it is above 0, place does not change.
    int skipDepth = 0;    // of these, the ones inside a value that is skipped
    Place place = placeDocument;
    Entry entry{};
    size_t countedTo = 0;  // lines counted up to this byte
    int line = 1;

    // For faults in the shape of the catalogue itself. The false ends the parse with
    // kParseErrorTermination, and parseCatalogueText() then reports this text. Faults within one
    // entry go to problem() instead.
    bool fail(const std::string& why) {
        failure = why;
        return false;
    }

    // Counts on from where the last call stopped, so all calls together pass over the text once.
    // This needs offsets that never go down, which holds because entries are met in the order of
    // the text.
    int lineAt(size_t offset) {
        for (; countedTo < offset && countedTo < text->size(); ++countedTo)
            if ((*text)[countedTo] == '\n') ++line;
        return line;
    }

    // Keeps the first problem only. Reading goes on to the end of the entry, where finishEntry()
    // puts it among those left out.
    void problem(const std::string& what) {
        if (entry.problem.empty()) entry.problem = what;
    }

    // Used for fields that Key() found in the table; the return after the loop is just a fallback
    // for fieldNone.
    FieldKind kindOf(Field field) {
        for (const auto& f : fieldTable)
            if (f.field == field) return f.kind;
        return kindString;
    }

    void wrongKind() {
        problem("'" + entry.key + "' is not " + kindNames[kindOf(entry.field)]);
    }

    // Called for each array and object, skipped ones too, before anything else is done with it.
    // EndObject() and EndArray() take the level off again.
    bool open() {
        if (++depth > catalogueMaxDepth)
            return fail("nested deeper than " + std::to_string(catalogueMaxDepth) + " levels");
        return true;
    }

    // A value at a place where only a structure was looked for.
    bool scalar(FieldKind kind, const char* text, size_t length, bool flag) {
        // Whatever stands inside a skipped value is ignored, however wrong it would be elsewhere.
        if (skipDepth > 0) return true;
        switch (place) {
            case placeDocument: return fail("the catalogue is not a JSON array of motors");
            case placeList: return fail("an element of the catalogue is not an object");
            case placeSamples:
                // For "samples": [1, [0, 5]] the bare 1 lands here: the entry is lost, but the
                // parse goes on.
                problem("'samples' holds a point that is not a [t, F] pair");
                return true;
            case placePoint:
                if (kind != kindNumber) {
                    problem("'samples' holds a point that is not a pair of numbers");
                    return true;
                }
                // pointValues has room for two numbers, so further ones are only counted. [0, 5,
                // 9] ends with a pointCount of 3, which finishPoint() refuses.
                if (entry.pointCount < 2) {
                    double value = 0;
                    std::string number(text, length);
                    // The value stored after a failed read is never used, because finishPoint()
                    // returns as soon as the entry has a problem.
                    if (!parseNumber(number, value)) problem("'samples' holds '" + number + "', not a usable number");
                    entry.pointValues[entry.pointCount] = value;
                }
                ++entry.pointCount;
                return true;
            case placeEntry: break;
        }
        if (entry.field == fieldNone) return true;
        FieldKind wanted = kindOf(entry.field);
        // Sparky is the only field of kind kindBool, so the flag can be stored without looking at
        // the field.
        if (kind == kindBool && wanted == kindBool) {
            entry.motor.sparky = flag;
            return true;
        }
        // Nothing is converted between kinds: a diameter given as the string "54" is a problem,
        // not 54.
        if (kind != wanted) {
            wrongKind();
            return true;
        }
        std::string value(text, length);
        Motor& motor = entry.motor;
        switch (entry.field) {
            case fieldDesignation: motor.designation = value; break;
            case fieldCommonName: motor.commonName = value; break;
            case fieldMakerAbbrev: entry.maker = value; break;
            case fieldMaker: motor.makerName = value; break;
            case fieldDelays: motor.delays = value; break;
            // Only the exact text "OOP" counts as out of production; any other value means in
            // production.
            case fieldAvailability: motor.outOfProduction = value == "OOP"; break;
            case fieldCertOrg: motor.certification = value; break;
            case fieldType: motor.motorType = value; break;
            case fieldCaseInfo: motor.caseInfo = value; break;
            case fieldPropInfo: motor.propellant = value; break;
            case fieldDiameter:
            case fieldLength:
            case fieldTotalWeight:
            case fieldPropWeight: {
                double number = 0;
                bool grams = entry.field == fieldTotalWeight || entry.field == fieldPropWeight;
                // The weights are in grams and the motor's masses in kilograms, so the power of
                // ten -3 is applied while the text is read: "125" becomes 0.125.
                bool read = grams ? motortext::parseScaledNumber(value, -3, number) : parseNumber(value, number);
                // Zero is refused like a negative number, and the form !(number > 0) would refuse
                // a NaN too.
                if (!read || !(number > 0)) {
                    problem("'" + entry.key + "' " + value + " is not above 0");
                    return true;
                }
                if (entry.field == fieldDiameter) motor.diameter = number;
                if (entry.field == fieldLength) motor.length = number;
                // The flag is set only once a usable number has been stored, so finishEntry() can
                // tell a missing mass from a given one. When a key is repeated, the later value
                // replaces the earlier.
                if (entry.field == fieldTotalWeight) motor.totalMass = number, entry.hasTotal = true;
                if (entry.field == fieldPropWeight) motor.propellantMass = number, entry.hasPropellant = true;
                break;
            }
            default: break;
        }
        return true;
    }

    void finishPoint() {
        // After the first problem the entry is lost anyway, so no more points are checked or
        // stored.
        if (!entry.problem.empty()) return;
        if (entry.pointCount != 2) {
            problem("'samples' holds a point of " + std::to_string(entry.pointCount) + " numbers, not 2");
            return;
        }
        Motor& motor = entry.motor;
        double t = entry.pointValues[0], thrust = entry.pointValues[1];
        // The first time may be 0 or more, and each later one must be strictly above the last.
        // After 0.1, another 0.1 gives "two samples at", while 0.05 gives "does not rise".
        if (motor.timeValues.empty() ? t < 0 : !(t > motor.timeValues.back())) {
            bool repeated = !motor.timeValues.empty() && t == motor.timeValues.back();
            problem(repeated ? "two samples at " + formatNumber(t) + " s"
                             : "the sample time " + formatNumber(t) + " s does not rise");
            return;
        }
        // A thrust of exactly 0 is allowed.
        if (thrust < 0) {
            problem("the thrust " + formatNumber(thrust) + " N is negative");
            return;
        }
        motor.timeValues.push_back(t);
        motor.thrustValues.push_back(thrust);
        // A curve that does not start at time 0 counts as one row more than it has samples. With a
        // first sample at 0.01 s, maxTableRows samples are therefore one too many, while with a
        // first sample at 0 they just fit.
        size_t rows = motor.timeValues.size() + (motor.timeValues[0] == 0 ? 0 : 1);
        if (rows > static_cast<size_t>(maxTableRows))
            problem("more than " + std::to_string(maxTableRows) + " thrust points");
    }

    // Sends the finished entry to exactly one of two lists, motors or leftOut. The tests for
    // missing data apply only while no problem was noted. An entry whose only sample was bad is
    // thus reported with that problem and not as having no samples.
    void finishEntry() {
        Motor& motor = entry.motor;
        // The abbreviation is preferred; the full maker name stands in when it is absent or empty.
        motor.maker = entry.maker.empty() ? motor.makerName : entry.maker;
        // Done here and not when the key is read, since a later "delays" or a null may still have
        // changed the text.
        parseDelays(motor.delays, motor.delayTimes, motor.plugged);
        std::string name = motor.maker.empty() ? motor.designation : motor.maker + " " + motor.designation;
        CatalogueOmission omission = omittedImpossible;
        std::string reason;
        if (motor.timeValues.empty() && entry.problem.empty()) omission = omittedNoSamples;
        else if (!entry.hasTotal && entry.problem.empty()) omission = omittedNoTotalMass;
        else if (!entry.hasPropellant && entry.problem.empty()) omission = omittedNoPropellantMass;
        else if (!entry.problem.empty()) reason = entry.problem;
        else if (!namesSomething(motor.designation)) reason = "no designation (no letter or digit)";
        else if (!(motor.diameter > 0) || !(motor.length > 0)) reason = "no diameter or length";
        else if (!(motor.propellantMass < motor.totalMass)) reason = "the propellant mass is not below the total mass";
        else {
            // The motor is moved from here, so the return must follow: the code below still reads
            // its fields. The next StartObject() puts a fresh Entry in place.
            catalogue->motors.push_back(std::move(motor));
            return;
        }
        // The three omissions for missing data carry no reason of their own and take their name as
        // the reason.
        if (reason.empty()) reason = catalogueOmissionName(omission);
        // The last member is a complete message, for example "m.json:12: A B6: no samples", with
        // the line on which the entry's object starts.
        catalogue->leftOut.push_back({omission, motor.maker, motor.designation, motor.commonName,
                                      *fileName + ":" + std::to_string(motor.line) + ": " + name + ": " + reason});
    }

    // ---- the events RapidJSON's reader calls ----

    bool Null() {
        // null stands for an absent value: it takes back one given before.
        if (skipDepth > 0) return true;
        if (place == placeEntry) {
            Motor& motor = entry.motor;
            switch (entry.field) {
                case fieldSamples:
                    // Without samples the entry ends up as omittedNoSamples, unless a later
                    // "samples" fills it again or a problem was noted.
                    motor.timeValues.clear();
                    motor.thrustValues.clear();
                    break;
                // Only the flag is cleared and the old mass stays in the motor. That does no harm,
                // because finishEntry() never keeps an entry without the flag.
                case fieldTotalWeight: entry.hasTotal = false; break;
                case fieldPropWeight: entry.hasPropellant = false; break;
                case fieldDesignation: motor.designation.clear(); break;
                case fieldDelays: motor.delays.clear(); break;
                default: break;
            }
            return true;
        }
        // Passed on as if it were a string, which neither place accepts, so the entry gets the
        // usual message about a bad point.
        if (place == placeSamples || place == placePoint) return scalar(kindString, "", 0, false);
        return fail(place == placeDocument ? "the catalogue is not a JSON array of motors"
                                           : "an element of the catalogue is not an object");
    }
    bool Bool(bool b) { return scalar(kindBool, "", 0, b); }
    // These five are there because the reader's template needs them to compile; numbers reach
    // RawNumber() instead.
    bool Int(int) { return true; }  // numbers come as text (kParseNumbersAsStringsFlag)
    bool Uint(unsigned) { return true; }
    bool Int64(int64_t) { return true; }
    bool Uint64(uint64_t) { return true; }
    bool Double(double) { return true; }
    // The last argument, RapidJSON's hint on whether the text must be copied, can be ignored here
    // as in String() and Key(): the characters that are kept are copied into a std::string by
    // their length.
    bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
        return scalar(kindNumber, str, length, false);
    }
    bool String(const char* str, rapidjson::SizeType length, bool) {
        return scalar(kindString, str, length, false);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool) {
        // Keys of a skipped object must not replace the entry's own key and field. Outside a
        // skipped value the only object that can be open is an entry.
        if (skipDepth > 0) return true;
        entry.key.assign(str, length);
        entry.field = fieldNone;
        for (const auto& f : fieldTable)
            if (entry.key == f.key) entry.field = f.field;
        return true;
    }
    bool StartObject() {
        if (!open()) return false;
        // The comma returns true whatever the new count is.
        if (skipDepth > 0) return ++skipDepth, true;
        switch (place) {
            case placeDocument: return fail("the catalogue is not a JSON array of motors");
            case placeList:
                // Clears all that the entry before left behind: the motor, the flags, the problem
                // and the key.
                entry = Entry{};
                entry.motor.fromCatalogue = true;
                entry.motor.file = *fileName;
                entry.motor.line = lineAt(stream->Tell());  // the "{", not yet taken
                place = placeEntry;
                return true;
            case placeEntry:
                // An object under a known key is a problem, since no field takes one. Under an
                // unknown key it is skipped silently.
                if (entry.field != fieldNone) wrongKind();
                break;
            case placeSamples:
            case placePoint: problem("'samples' holds an object"); break;
        }
        // The cases that break arrive here: the object just opened and everything in it is passed
        // over up to its closing brace.
        skipDepth = 1;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth;
        // The end of a skipped object leaves place alone, so reading resumes where the object
        // began.
        if (skipDepth > 0) return --skipDepth, true;
        // The only objects that are not skipped are entries, so place needs no test here.
        finishEntry();
        place = placeList;
        return true;
    }
    bool StartArray() {
        if (!open()) return false;
        if (skipDepth > 0) return ++skipDepth, true;
        switch (place) {
            // The outermost array is the catalogue itself.
            case placeDocument: place = placeList; return true;
            case placeList: return fail("an element of the catalogue is not an object");
            case placeEntry:
                if (entry.field == fieldSamples) {
                    // A second "samples" in the same entry replaces the points of the first and
                    // does not add to them. A problem already noted remains.
                    entry.motor.timeValues.clear();
                    entry.motor.thrustValues.clear();
                    entry.hasSamples = true;
                    place = placeSamples;
                    return true;
                }
                if (entry.field != fieldNone) wrongKind();
                break;
            case placeSamples:
                // The count starts anew for each point, while pointValues may keep old numbers;
                // finishPoint() reads them only when the count is exactly 2.
                entry.pointCount = 0;
                place = placePoint;
                return true;
            case placePoint: problem("'samples' holds a point that is not a pair of numbers"); break;
        }
        // An array that belongs to no known structure is skipped in the same way as an object.
        skipDepth = 1;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --depth;
        if (skipDepth > 0) return --skipDepth, true;
        switch (place) {
            // The point is checked and stored at its closing bracket, when the number of its
            // values is known.
            case placePoint: finishPoint(); place = placeSamples; break;
            case placeSamples: place = placeEntry; break;
            // The catalogue's own array has closed. RapidJSON reports any text after it as an
            // error, so no second value reaches the handler.
            default: place = placeDocument; break;
        }
        return true;
    }
};

// Words for errors that RapidJSON itself finds. A stop asked for by the handler has its text in
// CatalogueReader::failure and does not come through here.
std::string parseErrorText(rapidjson::ParseErrorCode code) {
    using namespace rapidjson;
    switch (code) {
        case kParseErrorDocumentEmpty: return "no JSON value in the file";
        case kParseErrorDocumentRootNotSingular: return "text after the catalogue's array";
        case kParseErrorValueInvalid: return "not a JSON value";
        case kParseErrorObjectMissName: return "a key is missing in an object";
        case kParseErrorObjectMissColon: return "':' is missing after a key";
        case kParseErrorObjectMissCommaOrCurlyBracket: return "',' or '}' is missing in an object";
        case kParseErrorArrayMissCommaOrSquareBracket: return "',' or ']' is missing in an array";
        case kParseErrorStringUnicodeEscapeInvalidHex: return "a \\u escape without four hex digits";
        case kParseErrorStringUnicodeSurrogateInvalid: return "a \\u escape of half a surrogate pair";
        case kParseErrorStringEscapeInvalid: return "an unknown escape in a string";
        case kParseErrorStringMissQuotationMark: return "a string without its closing quote";
        case kParseErrorStringInvalidEncoding: return "a string that is not valid UTF-8";
        case kParseErrorNumberTooBig: return "a number too big";
        case kParseErrorNumberMissFraction: return "a number without digits after its point";
        case kParseErrorNumberMissExponent: return "a number without digits in its exponent";
        default: return "malformed JSON";
    }
}

// Only letters and digits, ASCII letters in lower case, letters beyond ASCII
// as they are: "AMW K-475" -> "amwk475".
std::string nameKey(const std::string& text) {
    // Works byte by byte. The bytes of a UTF-8 character are all 0x80 or above and pass unchanged,
    // so only ASCII letters match regardless of case. Text of nothing but punctuation gives an
    // empty key, which callers must handle.
    std::string key;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') key += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
        else if (static_cast<unsigned char>(c) >= 0x80) key += c;  // letters beyond ASCII, as they are
    }
    return key;
}

// 0: not this motor; 2: its designation; 1: its common name.
int nameMatch(const Motor& motor, const std::string& key) {
    // Without this test an empty key could match nothing useful, yet would still be compared with
    // every motor.
    if (key.empty()) return 0;
    const std::string designation = nameKey(motor.designation), common = nameKey(motor.commonName);
    // The name may be given bare, after the short maker or after the full maker name. With maker
    // "ABC" and designation "K475", the key "abck475" loses "abc" and the rest "k475" matches,
    // giving 2. The first prefix that leads to a match decides.
    for (const std::string& maker : {std::string(), nameKey(motor.maker), nameKey(motor.makerName)}) {
        // A key shorter than the maker compares unequal and is passed over, so substr() below
        // never starts beyond its end.
        if (!maker.empty() && key.compare(0, maker.size(), maker) != 0) continue;
        std::string rest = key.substr(maker.size());
        // Empty names are left out, or a key holding just the maker would match a motor that has
        // no common name.
        if (!designation.empty() && rest == designation) return 2;
        if (!common.empty() && rest == common) return 1;
    }
    return 0;
}

}  // namespace

// Serves both as the reason in a single message and as the label in the summary, so it must read
// well in each.
const char* catalogueOmissionName(CatalogueOmission omission) {
    switch (omission) {
        case omittedNoSamples: return "no samples";
        case omittedNoTotalMass: return "no total mass";
        case omittedNoPropellantMass: return "no propellant mass";
        case omittedImpossible: break;
    }
    return "impossible values";
}

// Returns false only when the text as a whole cannot be read, and then leaves the catalogue empty.
// Entries with faults of their own are listed in leftOut and the result is still true, even if no
// motor remains.
bool parseCatalogueText(const std::string& text, const std::string& fileName, Catalogue& catalogue,
                        std::string& error) {
    catalogue = Catalogue{};
    // Gives "file:line:column: " for a byte offset, with columns counted in bytes from 1. In "[\n
    // x" the x is at offset 4 and its line starts at 2, so it is at 2:3. Offset 0 is treated apart
    // because offset - 1 would wrap around.
    auto place = [&](size_t offset) {
        size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
        lineStart = lineStart == std::string::npos || offset == 0 ? 0 : lineStart + 1;
        long line = 1;
        for (size_t i = 0; i < lineStart; ++i) line += text[i] == '\n';
        return fileName + ":" + std::to_string(line) + ":" + std::to_string(offset - lineStart + 1) + ": ";
    };
    // The reader takes a NUL byte for the end of the text.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        error = place(nul) + "a NUL byte";
        return false;
    }
    rapidjson::MemoryStream stream(text.data(), text.size());
    CatalogueReader reader;
    reader.text = &text;
    reader.fileName = &fileName;
    // Parse() takes the stream by reference, so the reader can ask it for the current position
    // when an entry opens.
    reader.stream = &stream;
    reader.catalogue = &catalogue;
    rapidjson::Reader parser;
    // Numbers are kept as text so that the project's own number parsers convert them from the
    // digits as written, the weights with their scale. Strings that are not valid UTF-8 are
    // refused.
    constexpr unsigned flags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult result = parser.Parse<flags>(stream, reader);
    if (result.IsError()) {
        size_t offset = result.Offset();
        std::string why = result.Code() == rapidjson::kParseErrorTermination ? reader.failure
                                                                              : parseErrorText(result.Code());
        // Tells a file that was cut short from one with a fault in its middle. For an empty
        // document the message already says enough.
        if (offset >= text.size() && result.Code() != rapidjson::kParseErrorDocumentEmpty)
            why += " (the file ends there)";
        error = place(std::min(offset, text.size())) + why;
        // Motors read before the error are dropped, so a caller never sees part of a catalogue.
        catalogue = Catalogue{};
        return false;
    }
    // finishEntry() adds each entry to one of the two lists, so their sizes add up to the number
    // read.
    catalogue.entries = static_cast<int>(catalogue.motors.size() + catalogue.leftOut.size());
    return true;
}

bool readCatalogueFile(const std::string& path, Catalogue& catalogue, std::string& error) {
    std::string text;
    if (!motortext::readWholeFile(path, text, error)) return false;
    return parseCatalogueText(text, path, catalogue, error);
}

// Gives one line such as "3 catalogue entries were left out: 2 no samples, 1 impossible values",
// with the kinds in the order of their enum values and those that did not occur left out. It is
// empty when nothing was omitted.
std::string catalogueLeftOutSummary(const Catalogue& catalogue) {
    if (catalogue.leftOut.empty()) return "";
    int counts[catalogueOmissionCount] = {};
    for (const CatalogueLeftOut& left : catalogue.leftOut) ++counts[left.omission];
    size_t total = catalogue.leftOut.size();
    std::string text = std::to_string(total) + (total == 1 ? " catalogue entry was" : " catalogue entries were") +
                       " left out:";
    bool first = true;
    for (int i = 0; i < catalogueOmissionCount; ++i) {
        if (counts[i] == 0) continue;
        text += std::string(first ? " " : ", ") + std::to_string(counts[i]) + " " +
                catalogueOmissionName(static_cast<CatalogueOmission>(i));
        first = false;
    }
    return text;
}

// Returns all motors of the best group that has any, and nothing from the groups after it. The
// pointers lead into the given vector, so they hold only while it lives and is not changed.
std::vector<const Motor*> findCatalogueMotors(const std::vector<Motor>& motors, const std::string& name) {
    // The groups: designation in production, designation out of it, common
    // name in production, common name out of it.
    std::vector<const Motor*> groups[4];
    const std::string key = nameKey(name);
    for (const Motor& motor : motors) {
        int match = nameMatch(motor, key);
        if (match == 0) continue;
        // A common name out of production gives 2 + 1 = 3, the last group. A designation out of
        // production gives 1 and so comes before any common name.
        groups[(match == 2 ? 0 : 2) + (motor.outOfProduction ? 1 : 0)].push_back(&motor);
    }
    for (std::vector<const Motor*>& group : groups)
        if (!group.empty()) return group;
    return {};
}

// A looser test than nameMatch(): the pattern may stand anywhere in the name, with or without a
// maker in front. "K-4" becomes "k4" and finds "K475". A pattern without letters or digits matches
// every motor.
bool catalogueMotorMatches(const Motor& motor, const std::string& pattern) {
    const std::string key = nameKey(pattern);
    if (key.empty()) return true;
    for (const std::string& maker : {std::string(), nameKey(motor.maker), nameKey(motor.makerName)}) {
        for (const std::string* name : {&motor.designation, &motor.commonName}) {
            std::string full = maker + nameKey(*name);
            // A name that is empty is passed over, so that a maker's name alone is not searched on
            // its behalf.
            if (!nameKey(*name).empty() && full.find(key) != std::string::npos) return true;
        }
    }
    return false;
}

// The whole name must agree, short or full. An empty key is refused first, since it would equal
// the key of a missing maker.
bool motorMakerIs(const Motor& motor, const std::string& maker) {
    const std::string key = nameKey(maker);
    return !key.empty() && (key == nameKey(motor.maker) || key == nameKey(motor.makerName));
}

// Only "SU" is spelled out; other types are shown as the catalogue gives them.
std::string motorTypeName(const Motor& motor) { return motor.motorType == "SU" ? "single-use" : motor.motorType; }
