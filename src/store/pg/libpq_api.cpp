/*
 * Loads libpq at run time and collects its functions in a table of pointers. The first call of
 * libpq() or libpq_error() does the loading, and both then answer from the same kept result.
 * Callers get the whole table or a null pointer, with the reason as text.
 */
#include "store/pg/libpq_api.hpp"

#include <dlfcn.h>

namespace railway::pg {

namespace {

struct loaded {
    libpq_api api{};
    bool ok = false;
    std::string error;
};

// F is deduced from the table's field, so the pointer takes whatever type that field declares;
// dlsym checks only the name. The error keeps the first missing function, as later ones find it
// already filled.
template <typename F>
bool bind(void* lib, const char* name, F& into, std::string& error) {
    into = reinterpret_cast<F>(::dlsym(lib, name));
    if (!into && error.empty()) error = std::string("libpq has no ") + name;
    return into != nullptr;
}

loaded load() {
    loaded l;
    // Kept for the life of the process, as a linked library would be.
    void* lib = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // dlerror may return null, which a std::string must not be assigned from.
        const char* why = ::dlerror();
        l.error = why ? why : "libpq.so.5 cannot be loaded";
        return l;
    }
    bool ok = true;
    // bind stands before && so that it runs even after an earlier failure; with ok first, the
    // remaining lookups would be skipped.
    ok = bind(lib, "PQbackendPID", l.api.backendPID, l.error) && ok;
    ok = bind(lib, "PQclear", l.api.clear, l.error) && ok;
    ok = bind(lib, "PQconsumeInput", l.api.consumeInput, l.error) && ok;
    ok = bind(lib, "PQconnectdbParams", l.api.connectdbParams, l.error) && ok;
    ok = bind(lib, "PQconninfoFree", l.api.conninfoFree, l.error) && ok;
    ok = bind(lib, "PQconninfoParse", l.api.conninfoParse, l.error) && ok;
    ok = bind(lib, "PQdb", l.api.db, l.error) && ok;
    ok = bind(lib, "PQenterPipelineMode", l.api.enterPipelineMode, l.error) && ok;
    ok = bind(lib, "PQerrorMessage", l.api.errorMessage, l.error) && ok;
    ok = bind(lib, "PQescapeIdentifier", l.api.escapeIdentifier, l.error) && ok;
    ok = bind(lib, "PQexecParams", l.api.execParams, l.error) && ok;
    ok = bind(lib, "PQexitPipelineMode", l.api.exitPipelineMode, l.error) && ok;
    ok = bind(lib, "PQfinish", l.api.finish, l.error) && ok;
    ok = bind(lib, "PQfreemem", l.api.freemem, l.error) && ok;
    ok = bind(lib, "PQgetisnull", l.api.getisnull, l.error) && ok;
    ok = bind(lib, "PQgetResult", l.api.getResult, l.error) && ok;
    ok = bind(lib, "PQgetlength", l.api.getlength, l.error) && ok;
    ok = bind(lib, "PQgetvalue", l.api.getvalue, l.error) && ok;
    ok = bind(lib, "PQhost", l.api.host, l.error) && ok;
    ok = bind(lib, "PQisBusy", l.api.isBusy, l.error) && ok;
    ok = bind(lib, "PQnfields", l.api.nfields, l.error) && ok;
    ok = bind(lib, "PQntuples", l.api.ntuples, l.error) && ok;
    ok = bind(lib, "PQpipelineSync", l.api.pipelineSync, l.error) && ok;
    ok = bind(lib, "PQport", l.api.port, l.error) && ok;
    ok = bind(lib, "PQputCopyData", l.api.putCopyData, l.error) && ok;
    ok = bind(lib, "PQputCopyEnd", l.api.putCopyEnd, l.error) && ok;
    ok = bind(lib, "PQresultErrorField", l.api.resultErrorField, l.error) && ok;
    ok = bind(lib, "PQresultErrorMessage", l.api.resultErrorMessage, l.error) && ok;
    ok = bind(lib, "PQresultStatus", l.api.resultStatus, l.error) && ok;
    ok = bind(lib, "PQsendQueryParams", l.api.sendQueryParams, l.error) && ok;
    ok = bind(lib, "PQsetNoticeProcessor", l.api.setNoticeProcessor, l.error) && ok;
    ok = bind(lib, "PQsocket", l.api.socket, l.error) && ok;
    ok = bind(lib, "PQstatus", l.api.status, l.error) && ok;
    l.ok = ok;
    return l;
}

// A failed load is kept as well: it is not tried again while the process runs. Initialisation of a
// local static is thread-safe, so simultaneous first calls load once.
const loaded& library() {
    // Loaded once for the process, on first use, from any of its connections.
    static const loaded l = load();
    return l;
}

}  // namespace

// One missing function is enough for a null pointer, even though the others were bound. The table
// lives as long as the process, so the pointer may be kept.
const libpq_api* libpq() {
    return library().ok ? &library().api : nullptr;
}

// Empty when the library loaded in full.
std::string libpq_error() {
    return library().error;
}

}  // namespace railway::pg
