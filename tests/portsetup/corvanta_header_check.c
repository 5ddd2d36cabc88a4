/* Compiled as C only, to keep the public header usable by C callers. */
#include "portsetup/corvanta.h"

#include <stddef.h>

int corvanta_header_check(void);

int corvanta_header_check(void)
{
    void* object = NULL;
    CorvantaGuid id = {0, 0, 0, {0}};
    uint8_t (*configure)(int) = ConfigurePortXX;
    int32_t (*halve)(int32_t, int32_t) = tstt;
    CorvantaHResult (*get)(const CorvantaGuid*, const CorvantaGuid*, void**) = DllGetClassObject;
    (void)configure;
    (void)halve;
    (void)get;
    (void)id;
    (void)object;
    return CORVANTA_S_OK == 0 && CORVANTA_PORT_CONFIGURED == 0u;
}
