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
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQdb) db;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQescapeIdentifier) escapeIdentifier;
    decltype(&::PQexecParams) execParams;
    decltype(&::PQexecPrepared) execPrepared;
    decltype(&::PQfinish) finish;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQhost) host;
    decltype(&::PQnfields) nfields;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQport) port;
    decltype(&::PQprepare) prepare;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQstatus) status;
};

// The library's functions, loaded on the first call; nullptr when it cannot be loaded, and
// then libpq_error() says why in a few words.
[[nodiscard]] const libpq_api* libpq();
[[nodiscard]] std::string libpq_error();

}  // namespace railway::pg
