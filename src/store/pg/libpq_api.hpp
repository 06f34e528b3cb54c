#pragma once
// libpq, loaded when a desk first needs a database rather than when it starts: the library
// brings TLS, Kerberos and LDAP with it, whose loading would cost every start of a desk on the
// text files several milliseconds.
#include <libpq-fe.h>

#include <string>

namespace railway::pg {

struct libpq_api {
    decltype(&::PQbackendPID) backendPID;
    decltype(&::PQclear) clear;
    decltype(&::PQconsumeInput) consumeInput;
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQdb) db;
    decltype(&::PQenterPipelineMode) enterPipelineMode;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQescapeIdentifier) escapeIdentifier;
    decltype(&::PQexecParams) execParams;
    decltype(&::PQexitPipelineMode) exitPipelineMode;
    decltype(&::PQfinish) finish;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQhost) host;
    decltype(&::PQisBusy) isBusy;
    decltype(&::PQnfields) nfields;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQpipelineSync) pipelineSync;
    decltype(&::PQport) port;
    decltype(&::PQputCopyData) putCopyData;
    decltype(&::PQputCopyEnd) putCopyEnd;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQsendQueryParams) sendQueryParams;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQsocket) socket;
    decltype(&::PQstatus) status;
};

// The library's functions, loaded on the first call; nullptr when it cannot be loaded, and
// then libpq_error() says why in a few words.
[[nodiscard]] const libpq_api* libpq();
[[nodiscard]] std::string libpq_error();

}  // namespace railway::pg
