#include "client/pipewire_objects.h"

#include "identity/app_identity.h"

TPwContext NewPwClientContext(pw_loop *loop)
{
    // The real-time module (RTKit where present) is in client.conf from
    // PipeWire 1.2 on, and asking for client-rt.conf logs a warning there.
#if PW_CHECK_VERSION(1, 2, 0)
    const char *config = "client.conf";
#else
    const char *config = "client-rt.conf";
#endif
    return TPwContext(Pw().context_new(loop,
                                       Pw().properties_new(PW_KEY_CONFIG_NAME, config, PW_KEY_APP_NAME, CANTOREL_APP_NAME,
                                                           PW_KEY_APP_ID, CANTOREL_APP_ID, PW_KEY_APP_ICON_NAME,
                                                           CANTOREL_COMMAND, nullptr),
                                       0));
}
