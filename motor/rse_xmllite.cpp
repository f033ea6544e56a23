// Reading RockSim .rse motor files on Windows, through XmlLite: the XML
// parser Windows carries (xmllite.dll), loaded when the first .rse file is
// read, so no parser ships with the programs.
//
// The text reaches XmlLite as UTF-8 with a byte-order mark, decoded here by
// the rules of the expat reader: a declared UTF-8, US-ASCII, ISO-8859-1 or
// windows-1252; without a declared encoding UTF-8, or ISO-8859-1 when the
// text is no valid UTF-8. The declaration's encoding is blanked out, so that
// XmlLite reads the UTF-8 it is given. (UTF-8, not UTF-16: Wine's XmlLite
// loses its place in long UTF-16 input.) Malformed XML is told in expat's
// words where XmlLite's error has one (unclosed token, mismatched tag,
// undefined entity, unknown encoding), else as not well-formed with
// XmlLite's code.
#include <shlwapi.h>
#include <windows.h>
#include <xmllite.h>

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "motor/motor.h"
#include "motor/rse_elements.h"
#include "motor/text.h"

using motortext::lineError;

namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateReader createReader() {
    static CreateReader create = [] {
        HMODULE library = LoadLibraryW(L"xmllite.dll");
        return library ? reinterpret_cast<CreateReader>(reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")))
                       : nullptr;
    }();
    return create;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The declared encoding's value, and where it stands, the quotes included.
std::string declaredEncoding(const std::string& body, size_t& at, size_t& length) {
    size_t end = body.find("?>");
    size_t name = body.find("encoding");
    at = length = 0;
    if (name == std::string::npos || name > end) return {};
    size_t quote = body.find_first_of("\"'", name);
    if (quote == std::string::npos || quote > end) return {};
    size_t close = body.find(body[quote], quote + 1);
    if (close == std::string::npos || close > end) return {};
    at = name;
    length = close + 1 - name;
    return lower(body.substr(quote + 1, close - quote - 1));
}

// The text in UTF-16; false when the encoding is one this reader does not
// know or the text is not in it.
bool decode(const std::string& text, const std::string& encoding, std::wstring& out) {
    static const wchar_t windows1252[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
    };
    out.clear();
    if (encoding == "utf-8" || encoding == "us-ascii") {
        if (!motortext::isUtf8(text)) return false;
        if (text.empty()) return true;
        int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        out.resize(static_cast<size_t>(length));
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
        return true;
    }
    bool latin1 = encoding == "iso-8859-1" || encoding == "latin1" || encoding == "iso_8859-1";
    bool cp1252 = encoding == "windows-1252" || encoding == "cp1252";
    if (!latin1 && !cp1252) return false;
    out.reserve(text.size());
    for (unsigned char c : text)
        out += cp1252 && c >= 0x80 && c < 0xA0 ? windows1252[c - 0x80] : static_cast<wchar_t>(c);
    return true;
}

std::string utf8(const wchar_t* text, UINT length) {
    if (length == 0) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

int lineOf(IXmlReader* reader, int offset) {
    UINT line = 0;
    reader->GetLineNumber(&line);
    long long total = static_cast<long long>(line) + offset;
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

// The element the reader stands on: its name, its attributes as the shared
// element code takes them, and the reader's failure, if any.
bool readElement(IXmlReader* reader, std::string& name, std::vector<std::string>& values,
                 std::vector<const char*>& attributes) {
    const wchar_t* text = nullptr;
    UINT length = 0;
    if (FAILED(reader->GetQualifiedName(&text, &length))) return false;
    name = utf8(text, length);
    values.clear();
    for (HRESULT at = reader->MoveToFirstAttribute(); at == S_OK; at = reader->MoveToNextAttribute()) {
        if (FAILED(reader->GetQualifiedName(&text, &length))) return false;
        values.push_back(utf8(text, length));
        if (FAILED(reader->GetValue(&text, &length))) return false;
        values.push_back(utf8(text, length));
    }
    reader->MoveToElement();
    attributes.clear();
    for (const std::string& value : values) attributes.push_back(value.c_str());
    attributes.push_back(nullptr);
    return true;
}

std::string xmlError(HRESULT status) {
    switch (static_cast<unsigned long>(status)) {
        case MX_E_INPUTEND: return "XML error: unclosed token";
        case WC_E_ELEMENTMATCH: return "XML error: mismatched tag";
        case WC_E_UNDECLAREDENTITY: return "XML error: undefined entity";
        case MX_E_ENCODING:
        case MX_E_ENCODINGSWITCH:
        case MX_E_ENCODINGSIGNATURE: return "XML error: unknown encoding";
        default: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "XML error: not well-formed (XmlLite 0x%08lX)", static_cast<unsigned long>(status));
    return text;
}

}  // namespace

// Four bytes of UTF-8 at most for every byte of the text.
const size_t rseLargestBody = static_cast<size_t>(INT_MAX) / 4;

void rseParse(RseReader& elements, const std::string& body, int lineOffset) {
    const std::string& fileName = *elements.fileName;
    auto fail = [&elements](std::string message) {
        elements.failed = true;
        elements.error = std::move(message);
    };
    size_t at = 0, length = 0;
    std::string encoding = body.compare(0, 5, "<?xml") == 0 ? declaredEncoding(body, at, length) : std::string();
    if (encoding.empty()) encoding = motortext::isUtf8(body) ? "utf-8" : "iso-8859-1";
    std::wstring wide;
    if (!decode(body, encoding, wide)) {
        fail(lineError(fileName, 1 + lineOffset,
                       motortext::isUtf8(body) || length == 0 ? "XML error: unknown encoding"
                                                              : "XML error: not well-formed (invalid token)"));
        return;
    }
    // The declaration's encoding is blanked (it is no longer true); each
    // character of it stands at the same place in the decoded text.
    if (length > 0) {
        std::wstring prefix;
        if (decode(body.substr(0, at + length), encoding, prefix) && prefix.size() <= wide.size())
            for (size_t i = prefix.size() - length; i < prefix.size(); ++i) wide[i] = L' ';
    }
    CreateReader create = createReader();
    if (!create) {
        fail(fileName + ": .rse files need xmllite.dll, which this Windows does not have");
        return;
    }
    std::string input = "\xEF\xBB\xBF" + utf8(wide.data(), static_cast<UINT>(wide.size()));
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(input.data()), static_cast<UINT>(input.size()));
    IXmlReader* reader = nullptr;
    if (!stream || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr))) {
        if (stream) stream->Release();
        fail(fileName + ": out of memory");
        return;
    }
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
    HRESULT status = reader->SetInput(stream);
    std::string name;
    std::vector<std::string> values;
    std::vector<const char*> attributes;
    XmlNodeType node = XmlNodeType_None;
    while (SUCCEEDED(status) && !elements.failed && (status = reader->Read(&node)) == S_OK) {
        if (node == XmlNodeType_Element) {
            int line = lineOf(reader, lineOffset);
            bool empty = reader->IsEmptyElement();
            if (!readElement(reader, name, values, attributes)) {
                status = E_FAIL;
                break;
            }
            rseStartElement(elements, name.c_str(), attributes.data(), line);
            if (empty) rseEndElement(elements);
        } else if (node == XmlNodeType_EndElement) {
            rseEndElement(elements);
        }
    }
    if (!elements.failed && FAILED(status)) fail(lineError(fileName, lineOf(reader, lineOffset), xmlError(status)));
    reader->Release();
    stream->Release();
}
