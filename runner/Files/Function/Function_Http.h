#pragma once
// The http_* built-ins: they start requests and return the request id at once; each finished
// request comes back as asynchronous event 62 with an async_load map built by one of the
// finish callbacks below. Registered by File_RegisterBuiltins.
#include <cstdint>
#include <string>

#include "Files/Function/Function_Math_Internal.h"

struct HTTP_REQ_CONTEXT;

// Milliseconds handed with every request: 1 to 600000, 60000 at start.
extern int32_t g_HttpConnectTimeout;

// The header lines of http_request from the ds_map `map` ("key: value" CR LF, in the map's
// order). A "Content-Length" key limits *bodyLength (or sets it when negative) and its line
// carries that length; a "Cookie" key sets *noCookies. A key or value holding CR or LF is
// dropped with a console line. An index that names no map gives no lines.
std::string BuildHttpHeaderText(int32_t map, int32_t* bodyLength, bool* noCookies);

// Finish callbacks: the async_load map of the finished request; 62.
int32_t HttpFinish_ToText(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);
int32_t HttpFinish_ToFile(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);
int32_t HttpFinish_ToBuffer(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);

KW_BUILTIN(F_http_post_string);
KW_BUILTIN(F_http_get);
KW_BUILTIN(F_http_get_file);
KW_BUILTIN(F_http_request);
KW_BUILTIN(F_http_get_request_crossorigin);
KW_BUILTIN(F_http_set_request_crossorigin);
KW_BUILTIN(F_http_get_connect_timeout);
KW_BUILTIN(F_http_set_connect_timeout);
