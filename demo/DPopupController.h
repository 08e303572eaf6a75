#pragma once

#include "tesk/view/core/Controller.h"

#include "engine/core/Ref.h"
#include "engine/ui/TextLabel.h"

#include <string>

// A small popup that shows the text of its data and logs its callbacks with it; its button closes
// it together with the screen below when that is a popup as well.
class DPopupController : public engine::Cloneable<DPopupController, Tesk::View::Controller> {
public:
    static constexpr const char* SCENE_NAME = "DPopup";

    // What the sample's popup buttons do: "Popup1", then at once "Popup2" above it.
    static void OpenTwoPopups();

    std::string SceneName() const override { return SCENE_NAME; }
    // With data: keeps its text and shows it. Without: keeps what it had (the empty string).
    void OnActive(const std::any& data) override;
    void OnShown() override;
    void OnHidden() override;
    void OnReFocus() override;

    // Button handler: with more than two screens stacked the screen below leaves as well.
    void CloseTwice();

    // Scene set-up --------------------------------------------------------------------------------
    void SetText(engine::TextLabel* text) { m_Text = text; }
    engine::TextLabel* text() const { return m_Text.Get(); }
    const std::string& data() const { return m_Data; }

    void RemapRefs(const engine::RefRemap& remap) override;

private:
    engine::Ref<engine::TextLabel> m_Text;
    std::string m_Data;
};
