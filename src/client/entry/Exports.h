#pragma once
// The signature of the six exports, for hosts that load libarap: 23 parameters, no result, the
// standard calling convention of the platform's exported functions (__stdcall on 32-bit Windows).
// Texts are pointers to the host runtime's strings (see core/HostString.h); a null pointer is "".

#include <cstdint>

#if defined(_WIN32)
#define ARAP_CALL __stdcall
#else
#define ARAP_CALL
#endif

extern "C" {
typedef void(ARAP_CALL* ArapEntryPoint)(std::int32_t hostWindow, const char* serverHost, const char* corpKey,
                                        const char* accountId, const char* reserved5, const char* userCode,
                                        const char* userName, const char* machineName, const char* reserved9,
                                        const char* productKey, const char* syncTarget, const char* headCorpKey,
                                        const char* rightList, std::int32_t treeColor, std::int32_t treeFontColor,
                                        std::int32_t localDeptEmp, std::int32_t reserved17, const char* productCode,
                                        const char* reserved19, const char* reserved20, const char* functionId,
                                        std::int32_t reserved22, const char* htmlHelpFile);
}
