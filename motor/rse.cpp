// Reading RockSim .rse motor files, through expat.
#include "motor/motor.h"
#include "motor/rse_elements.h"
#include "motor/text.h"

#include <expat.h>

#include <climits>
#include <cstring>

using motortext::lineError;

namespace {

// Feeds one XML text through expat and passes its elements on to the RseReader, which collects the
// outcome. rseParse creates the parser and lends the callbacks this struct for the length of a
// single XML_Parse call. The first failure, from an element or from expat itself, sets the failed
// flag and its message, and nothing later replaces it.
struct Reader {
    XML_Parser parser;
    int lineOffset;  // lines of white space cut off in front
    RseReader* elements;
};

int currentLine(Reader& reader) {
#ifdef RKT_EXPAT_LINE_NUMBER_64
    auto line = XML_GetCurrentLineNumber64(reader.parser);
#else
    auto line = XML_GetCurrentLineNumber(reader.parser);
#endif
    using Line = unsigned long long;
    Line total = static_cast<Line>(line) + static_cast<Line>(reader.lineOffset);
    return total > static_cast<Line>(INT_MAX) ? INT_MAX : static_cast<int>(total);
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    Reader& reader = *static_cast<Reader*>(data);
    // Expat may still deliver a callback after XML_StopParser, for instance the end of an empty
    // element, so the first error is guarded here.
    if (reader.elements->failed) return;
    rseStartElement(*reader.elements, name, attributes, currentLine(reader));
    if (reader.elements->failed) XML_StopParser(reader.parser, XML_FALSE);
}

void XMLCALL endElement(void* data, const XML_Char*) {
    Reader& reader = *static_cast<Reader*>(data);
    if (reader.elements->failed) return;
    rseEndElement(*reader.elements);
    if (reader.elements->failed) XML_StopParser(reader.parser, XML_FALSE);
}

// Windows-1252, which expat does not know itself: ISO-8859-1 but for the
// printable characters in 0x80 to 0x9f. The five unused codes stay as they are.
int XMLCALL unknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Refusing any other name makes expat fail the parse with an error of its own.
    if (lower != "windows-1252" && lower != "cp1252") return XML_STATUS_ERROR;
    static const int high[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
    };
    // Byte 0x80 becomes 0x20AC, while 0x41 and 0xE9 map to themselves. Every byte is a whole
    // character, so no convert function is needed.
    for (int i = 0; i < 256; ++i) info->map[i] = i >= 0x80 && i < 0xA0 ? high[i - 0x80] : i;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

}  // namespace

// XML_Parse takes its length as an int, so a longer body would not survive the cast in rseParse.
const size_t rseLargestBody = static_cast<size_t>(INT_MAX);

void rseParse(RseReader& elements, const std::string& body, int lineOffset) {
    // Without a declared encoding XML is UTF-8; text that is not is taken as
    // ISO-8859-1, as in .eng files.
    const char* encoding = !rseDeclaresEncoding(body) && !motortext::isUtf8(body) ? "ISO-8859-1" : nullptr;
    // A name given here overrides the document; null leaves expat to go by the declaration or by
    // UTF-8.
    XML_Parser parser = XML_ParserCreate(encoding);
    if (!parser) {
        elements.failed = true;
        elements.error = *elements.fileName + ": out of memory";
        return;
    }
    Reader reader{parser, lineOffset, &elements};
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetUnknownEncodingHandler(parser, unknownEncoding, nullptr);
    // The whole body is passed as the final piece, so an element left open at its end is an error.
    XML_Status status = XML_Parse(parser, body.data(), static_cast<int>(body.size()), XML_TRUE);
    // A stop asked for by a callback also makes XML_Parse return an error, and the element's own
    // message must win then.
    if (!elements.failed && status != XML_STATUS_OK) {
        elements.failed = true;
        elements.error = lineError(*elements.fileName, currentLine(reader),
                                   std::string("XML error: ") + XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
}
