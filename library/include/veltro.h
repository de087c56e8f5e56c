/* The one interface shared by the analysis library and the program that loads it. */
#ifndef VELTRO_H
#define VELTRO_H

#include <stdint.h>

#if defined(_WIN32)
#define VELTRO_EXPORT __declspec(dllexport)
#else
#define VELTRO_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { VELTRO_PATH_SIZE = 255, VELTRO_MAX_ITEMS = 1001 };

/* Laid out byte for byte as the front end fills it: no member may move. */
typedef struct AnalysisRequest {
    uint32_t PathLength;         /* twice the path's characters */
    char Path[VELTRO_PATH_SIZE]; /* blank padded, not terminated */
    uint8_t Padding;
    uint32_t ItemNo[VELTRO_MAX_ITEMS]; /* ended by the first 0 */
    int32_t FunctionLineLimit;         /* item 1 */
    int32_t CommentRateLimit;          /* item 7 */
    int32_t LineLengthLimit;           /* item 99 */
    uint32_t Status;
    int32_t NgCount[VELTRO_MAX_ITEMS];
} AnalysisRequest;

/* Status values written by VeltroProc. */
enum {
    VELTRO_STATUS_OK = 0,
    VELTRO_STATUS_TOKENIZE_FAILED = 1,
    VELTRO_STATUS_NOTHING_REQUESTED = 2,
    VELTRO_STATUS_ITEM_FAILED = 3,
    VELTRO_STATUS_CONVERT_FAILED = 4
};

typedef void (*VeltroProcFn)(AnalysisRequest*);
typedef int32_t (*VeltroItemFn)(const char* tokenFile, AnalysisRequest* request);

VELTRO_EXPORT void VeltroProc(AnalysisRequest* request);
/* Item 62 on its own, the one item exported by its item-function name. */
VELTRO_EXPORT int32_t Analysis_No62(const char* tokenFile, AnalysisRequest* request);

#ifdef __cplusplus
}

#include <cstddef>
#include <type_traits>
static_assert(std::is_standard_layout<AnalysisRequest>::value, "AnalysisRequest must stay standard layout");
static_assert(sizeof(AnalysisRequest) == 8284, "AnalysisRequest is 8284 bytes");
static_assert(offsetof(AnalysisRequest, PathLength) == 0, "PathLength at 0");
static_assert(offsetof(AnalysisRequest, Path) == 4, "Path at 4");
static_assert(offsetof(AnalysisRequest, Padding) == 259, "padding at 259");
static_assert(offsetof(AnalysisRequest, ItemNo) == 260, "ItemNo at 260");
static_assert(offsetof(AnalysisRequest, FunctionLineLimit) == 4264, "FunctionLineLimit at 4264");
static_assert(offsetof(AnalysisRequest, CommentRateLimit) == 4268, "CommentRateLimit at 4268");
static_assert(offsetof(AnalysisRequest, LineLengthLimit) == 4272, "LineLengthLimit at 4272");
static_assert(offsetof(AnalysisRequest, Status) == 4276, "Status at 4276");
static_assert(offsetof(AnalysisRequest, NgCount) == 4280, "NgCount at 4280");
#endif

#endif
