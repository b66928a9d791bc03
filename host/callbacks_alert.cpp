// xlcAlert: the host's alert box, recorded and passed to observers.onAlert.  The
// message is converted to text as the host converts it (a number in the
// general format, a boolean as TRUE or FALSE); the type is 1, 2 or 3, 2
// when omitted; the help reference is text.  An OK/Cancel question takes
// the oldest queued answer, else Cancel, the button that changes nothing
// (OK would confirm what the add-in asks about, such as stopping a fit).
#include "callbacks.h"

#include <cmath>

namespace zantiq::host {

int Callbacks::Alert(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 3)
        return xlretInvCount;
    if (IsOmitted(count, arguments, 0))
        return xlretInvXloper;
    std::optional<std::string> message = CoerceToText(*arguments[0]);
    if (!message)
        return xlretInvXloper;
    zantiq::host::Alert alert;
    alert.text = std::move(*message);
    alert.lengthByte = IsText(arguments[0]) ? static_cast<unsigned char>(arguments[0]->val.str[0])
                                            : static_cast<unsigned>(alert.text.size());
    alert.type = 2;
    if (!IsOmitted(count, arguments, 1)) {
        if (!IsNumber(arguments[1]))
            return xlretInvXloper;
        double type = NumberOf(*arguments[1]);
        if (type != 1.0 && type != 2.0 && type != 3.0)
            return xlretInvXloper;
        alert.type = static_cast<int>(type);
    }
    if (!IsOmitted(count, arguments, 2)) {
        if (!IsText(arguments[2]))
            return xlretInvXloper;
        alert.helpReference = CountedText(arguments[2]->val.str);
    }
    // A question left unanswered takes Cancel, the choice that changes
    // nothing, unless someone is there to ask (answers.askAlert).
    bool answer = alert.type != 1;
    bool queued = alert.type == 1 && !host.answers.alertAnswers.empty();
    if (queued) {
        answer = host.answers.alertAnswers.front();
        host.answers.alertAnswers.pop_front();
    }
    host.alerts_.push_back(alert);
    if (host.observers.onAlert)
        host.observers.onAlert(alert);
    if (alert.type == 1 && !queued && host.answers.askAlert)
        answer = host.answers.askAlert(alert);
    if (result != nullptr) {
        *result = XLOPER{};
        result->xltype = xltypeBool;
        result->val.xbool = answer ? 1 : 0;
    }
    return xlretSuccess;
}

}  // namespace zantiq::host
