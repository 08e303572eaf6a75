#include "tesk/view/core/Markers.h"

#include "tesk/view/core/Manager.h"
#include "tesk/view/core/ManagerObject.h"

#include "engine/core/Engine.h"

namespace Tesk::View {

void CameraDestroyer::OnDestroy()
{
    // Asking the stack must not start it (a camera going at the end of a run that never used it).
    if (Manager::IsInitialized()) {
        if (ManagerObject* object = Manager::Object()) {
            object->ActivateBackgroundCamera(true);
        }
    }
}

} // namespace Tesk::View
