/*
 * Lets a silhouette take part in matching while the sticker keeps the rules. A try begun from the
 * silhouette tests the sticker's cover, then hands over to Sticker::CheckShadowIsMatch, which
 * tests the silhouette's cover, identity and scale and starts the sequence.
 */
#include "game/pieces/Silhouette.h"

#include "game/pieces/Sticker.h"
#include "game/pieces/Tools.h"

#include "engine/tween/Tween.h"

#include <typeinfo>

bool Silhouette::CheckShadowIsMatch(ObjBase* obj)
{
    if (!obj || obj->IsHidden(this)) {
        return false;
    }
    if (typeid(*obj) == typeid(Sticker)) {
        return obj->CheckShadowIsMatch(this);
    }
    return false;
}

bool Silhouette::CheckIsonMisMatch(const std::vector<ObjBase*>& listObj)
{
    std::vector<engine::Component*> stickers;
    for (ObjBase* piece : listObj) {
        if (piece && typeid(*piece) == typeid(Sticker)) {
            stickers.push_back(piece);
        }
    }
    auto* highest = static_cast<Sticker*>(Tools::GetTransformHighest(stickers));
    if (!highest) {
        return false;
    }
    highest->OnMisMatch(this);
    return true;
}

engine::Task Silhouette::MoveToMatchPosition()
{
    const glm::vec3 position = GetTransform()->GetPosition();
    // Stored before the await, because Sticker::RunMatch does not await this task and reads the
    // target right after starting it. A silhouette at (1, 0, 2) gets (1, 0.5, 2).
    m_TargetIsMatch = glm::vec3(position.x, positionShadowMatch, position.z);
    co_await engine::Tweens::Move(GetTransform(), m_TargetIsMatch, 0.5f);
}
