#include "tesk/view/core/Markers.h"

#include "tesk/view/core/Manager.h"
#include "tesk/view/core/ManagerObject.h"

#include "engine/core/Engine.h"

namespace Tesk::View {

void CameraDestroyer::OnDestroy()
{
    // At the end of the run the manager object may be gone before this camera.
    if (engine::Engine::Current()) {
        if (ManagerObject* object = Manager::Object()) {
            object->ActivateBackgroundCamera(true);
        }
    }
}

} // namespace Tesk::View
