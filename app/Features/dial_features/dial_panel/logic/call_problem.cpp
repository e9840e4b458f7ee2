/*
 * Sorts a SIP status code into the few problems the agent is told in words, and joins the same
 * code with its reason as one line of text.
 */
#include "Features/dial_features/dial_panel/logic/call_problem.h"

CallProblem callProblemOfStatus(int statusCode) {
    switch (statusCode) {
    case 486:
    case 600:
        return CallProblem::busy;
    case 403:
    case 603:
        return CallProblem::declined;
    case 404:
    case 410:
    case 484:
    case 604:
        return CallProblem::notFound;
    case 480:
    case 483:
        return CallProblem::unreachable;
    case 408:
        return CallProblem::noAnswer;
    case 415:
    case 420:
    case 488:
    case 501:
    case 606:
        return CallProblem::notSupported;
    case 481:
        return CallProblem::callGone;
    case 491:
        // Both ends changed the call at once and the retry did not get through either.
        return CallProblem::notNow;
    default:
        break;
    }
    // Only codes without a case of their own get here. The higher bound goes first: 503 gives
    // serverFailed, but would give refused if 300 were tested before it.
    if (statusCode >= 500)
        return CallProblem::serverFailed;
    if (statusCode >= 300)
        return CallProblem::refused;
    return CallProblem::none;
}

QString sipStatusLine(int statusCode, const QString &reason) {
    if (statusCode == 0)
        return reason;
    return QStringLiteral("%1 %2").arg(statusCode).arg(reason).trimmed();
}
