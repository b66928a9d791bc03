// The callbacks that find a model macro through a defined name: the
// document's protection (xlfGetDocument 7, xlcProtectDocument), a name's
// definition (xlfGetName), the text functions that cut it (xlfLen, xlfMid)
// and xlfEvaluate, which turns the cut text into the macro's reference.
//
// Where the real host's answer is not documented this host chooses: an
// undefined name, or one of a document that is not open, answers #NAME?;
// a name without "!" is looked up among the add-in's hidden names, whose
// definition is their register identifier ("=3"); GET.NAME's info_type may
// only be 1 (the definition).  xlfEvaluate reads, after an optional "=",
// a number, a hidden name (its register identifier), "DOC!Macro" or
// "!Macro" (a macro of that document, or of the active one), or an A1
// reference with a "DOC!" or "!" prefix; a reference answers an xltypeRef
// in host memory, #REF! when its document is not open.  A text without "!"
// is looked up in the add-in's hidden name space only, as the real host
// does for a DLL, never as a reference of the active sheet: a name (or a
// cell's text such as "B2") that is no hidden name answers #NAME?.  Anything
// else, formulas included, answers #VALUE!.
//
// PROTECT.DOCUMENT(TRUE, , password) protects with a password (none for an
// empty or omitted one).  PROTECT.DOCUMENT(FALSE) lifts the protection
// whatever its other arguments (the real host may instead protect with the
// contents box cleared when objects is omitted), but of a document protected
// with a password only when the right password (case-sensitive) is given:
// without it the real host shows its password dialog, which no one answers
// here, so the call answers FALSE with a diagnostic and nothing changes.
#include "callbacks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace zantiq::host {

namespace {

// The first of the given arguments that is an error value, which a text
// function answers as it is; null when none is.
const XLOPER* FirstError(int count, XLOPER** arguments)
{
    for (int i = 0; i < count; ++i) {
        if (arguments[i] != nullptr && BaseType(*arguments[i]) == xltypeErr)
            return arguments[i];
    }
    return nullptr;
}

// A finite decimal number filling the whole text.
std::optional<double> NumberText(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double number = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Whether `text` is written as a name or a cell is: a letter, "_" or "\"
// first, then letters, digits, "_", "." or "\".
bool NameShaped(std::string_view text)
{
    auto start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '\\'; };
    auto part = [&start](char c) { return start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.'; };
    return !text.empty() && start(text.front()) && std::all_of(text.begin(), text.end(), part);
}

// The document a "DOC!" prefix names: the active one for an empty prefix.
Document* PrefixDocument(Host& host, std::string_view prefix)
{
    return prefix.empty() ? host.workbook.Active() : host.workbook.Find(prefix);
}

}  // namespace

// xlfGetName(name_text, info_type): the definition of "!Name" (the active
// document's), "DOC!Name" or a hidden name, as text; #N/A when the
// document is protected.
int Callbacks::NameDefinition(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    if (!IsOmitted(count, arguments, 1)) {
        std::optional<double> type = CoerceToNumber(*arguments[1]);
        if (!type || *type != 1.0) {
            SetError(result, xlerrValue);
            return xlretSuccess;
        }
    }
    if (!IsText(arguments[0])) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    std::string text = CountedText(arguments[0]->val.str);
    std::optional<std::string> definition;
    std::size_t bang = text.rfind('!');
    if (bang == std::string::npos) {
        if (const HiddenName* hidden = host.FindName(text))
            definition = "=" + GeneralText(hidden->registerId);
    } else if (const Document* document = PrefixDocument(host, std::string_view(text).substr(0, bang))) {
        if (document->isProtected) {
            SetError(result, xlerrNA);
            return xlretSuccess;
        }
        definition = document->Definition(std::string_view(text).substr(bang + 1));
    }
    if (!definition) {
        SetError(result, xlerrName);
        return xlretSuccess;
    }
    if (result != nullptr)
        host.FillText(*definition, *result);
    return xlretSuccess;
}

// xlfLen(text): the number of characters of the text (of a number, its text
// in the general format).
int Callbacks::Len(Host&, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count != 1)
        return xlretInvCount;
    if (const XLOPER* error = FirstError(count, arguments)) {
        SetError(result, error->val.err);
        return xlretSuccess;
    }
    std::optional<std::string> text = IsOmitted(count, arguments, 0) ? std::string() : CoerceToText(*arguments[0]);
    if (!text) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    SetNumber(result, static_cast<double>(text->size()));
    return xlretSuccess;
}

// xlfMid(text, start, count): `count` characters from position `start`
// (from 1, fractions dropped); "" from past the end, the rest of the text
// when fewer are left; #VALUE! for a start below 1 or a negative count.
int Callbacks::Mid(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count != 3)
        return xlretInvCount;
    if (const XLOPER* error = FirstError(count, arguments)) {
        SetError(result, error->val.err);
        return xlretSuccess;
    }
    std::optional<std::string> text;
    std::optional<double> start, length;
    if (!IsOmitted(count, arguments, 0))
        text = CoerceToText(*arguments[0]);
    if (!IsOmitted(count, arguments, 1))
        start = CoerceToNumber(*arguments[1]);
    if (!IsOmitted(count, arguments, 2))
        length = CoerceToNumber(*arguments[2]);
    if (!text || !start || !length || std::trunc(*start) < 1.0 || std::trunc(*length) < 0.0) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    double first = std::trunc(*start) - 1.0;  // from 0
    std::string part;
    if (first < static_cast<double>(text->size())) {
        std::size_t from = static_cast<std::size_t>(first);
        double left = static_cast<double>(text->size() - from);
        std::size_t take =
            std::trunc(*length) < left ? static_cast<std::size_t>(std::trunc(*length)) : text->size() - from;
        part = text->substr(from, take);
    }
    if (result != nullptr)
        host.FillText(part, *result);
    return xlretSuccess;
}

// xlfEvaluate(formula_text): see the head of this file.
int Callbacks::Evaluate(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count != 1)
        return xlretInvCount;
    if (!IsText(arguments[0])) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    std::string whole = CountedText(arguments[0]->val.str);
    // The host's formula texts are blank with spaces only.
    std::string_view text = Trim(whole, " ");
    if (!text.empty() && text.front() == '=')
        text = Trim(text.substr(1), " ");

    if (std::optional<double> number = NumberText(text)) {
        SetNumber(result, *number);
        return xlretSuccess;
    }
    std::size_t bang = text.find('!');
    if (bang == std::string_view::npos) {
        if (const HiddenName* hidden = host.FindName(text)) {
            SetNumber(result, hidden->registerId);
            return xlretSuccess;
        }
        SetError(result, NameShaped(text) ? xlerrName : xlerrValue);
        return xlretSuccess;
    }
    if (Document* document = PrefixDocument(host, text.substr(0, bang))) {
        if (const Macro* macro = document->FindMacro(text.substr(bang + 1))) {
            if (result != nullptr)
                host.FillReference(document->sheetId, {Area{macro->row, macro->row, 0, 0}}, *result);
            return xlretSuccess;
        }
    }
    // "!A1" is a reference to the active document.
    std::optional<ParsedReference> parsed = ParseReference(bang == 0 ? text.substr(1) : text, true);
    if (!parsed) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    Document* document = PrefixDocument(host, parsed->documentName);
    if (document == nullptr) {
        SetError(result, xlerrRef);
        return xlretSuccess;
    }
    if (result != nullptr)
        host.FillReference(document->sheetId, parsed->areas, *result);
    return xlretSuccess;
}

// xlfGetDocument(type_num, name_text): type 7, whether the contents of the
// document named (or of the active one) are protected, type 6 whether with
// a password; #VALUE! for other types and documents that are not open.
int Callbacks::GetDocument(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    std::optional<double> type = IsOmitted(count, arguments, 0) ? std::nullopt : CoerceToNumber(*arguments[0]);
    const Document* document = host.workbook.Active();
    if (!IsOmitted(count, arguments, 1)) {
        std::optional<std::string> name = CoerceToText(*arguments[1]);
        document = name ? host.workbook.Find(*name) : nullptr;
    }
    const double kind = type.value_or(0.0);
    if ((kind != 7.0 && kind != 6.0) || document == nullptr) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    SetBoolean(result, kind == 7.0 ? document->isProtected : document->isProtected && !document->password.empty());
    return xlretSuccess;
}

// xlcProtectDocument(contents, windows, password, objects, scenarios):
// protects the active document's contents (TRUE or omitted), with the
// password when one is given, or lifts the protection (FALSE); TRUE, or
// FALSE when no document is open or the password is missing or wrong.
int Callbacks::ProtectDocument(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count > 5)
        return xlretInvCount;
    std::optional<bool> contents = IsOmitted(count, arguments, 0) ? true : CoerceToBoolean(*arguments[0]);
    if (!contents) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    std::optional<std::string> password =
        IsOmitted(count, arguments, 2) ? std::string() : CoerceToText(*arguments[2]);
    if (!password) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    Document* document = host.workbook.Active();
    if (document == nullptr) {
        SetBoolean(result, false);
        return xlretSuccess;
    }
    if (*contents) {
        document->isProtected = true;
        document->password = *password;
    } else if (document->isProtected && !document->password.empty() && *password != document->password) {
        host.Diagnose("PROTECT.DOCUMENT(FALSE): " + document->name + " is protected with a password and " +
                      (password->empty() ? "none was given" : "the one given is wrong") +
                      ": the real host asks for it in its password dialog; the protection stays");
        SetBoolean(result, false);
        return xlretSuccess;
    } else {
        document->isProtected = false;
        document->password.clear();
    }
    SetBoolean(result, true);
    return xlretSuccess;
}

}  // namespace zantiq::host
