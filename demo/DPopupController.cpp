/*
 * Opens, labels and logs the popups. The text travels as a request's data from OpenTwoPopups
 * through the manager to OnActive, which keeps it in m_Data; the later callbacks only read it from
 * there.
 */
#include "demo/DPopupController.h"

#include "engine/core/Log.h"
#include "engine/ui/TextLabel.h"

#include <optional>
#include <string_view>

namespace {

// The text of a request's data, for the types a caller passes as text or numbers; none when the
// request carries no data.
std::optional<std::string> TextOf(const std::any& data)
{
    // any_cast matches the exact type only: a long or an unsigned is not taken as an int and ends
    // at the type name below.
    if (!data.has_value()) {
        return std::nullopt;
    }
    if (const auto* text = std::any_cast<std::string>(&data)) {
        return *text;
    }
    if (const auto* text = std::any_cast<const char*>(&data)) {
        // A null pointer becomes empty text, as building a string from it would be undefined.
        return *text ? std::string(*text) : std::string();
    }
    if (const auto* text = std::any_cast<std::string_view>(&data)) {
        return std::string(*text);
    }
    if (const auto* number = std::any_cast<int>(&data)) {
        return std::to_string(*number);
    }
    if (const auto* number = std::any_cast<float>(&data)) {
        // to_string prints six decimals: 1.5f gives "1.500000".
        return std::to_string(*number);
    }
    if (const auto* number = std::any_cast<double>(&data)) {
        return std::to_string(*number);
    }
    // Data of another type still arrived: its type's name shows that it did.
    return std::string(data.type().name());
}

} // namespace

void DPopupController::OpenTwoPopups()
{
    Tesk::View::Manager::Add(SCENE_NAME, std::string("Popup1"));
    Tesk::View::Manager::Add(SCENE_NAME, std::string("Popup2"));
}

void DPopupController::OnActive(const std::any& data)
{
    if (std::optional<std::string> text = TextOf(data)) {
        // Stored before the label is looked up, so a popup without a label still logs its text.
        m_Data = *text;
        if (engine::TextLabel* label = m_Text.Get()) {
            label->SetText(m_Data);
        }
        engine::Log::Write(*text + " OnActive");
        return;
    }
    engine::Log::Write(" OnActive");
}

void DPopupController::OnShown()
{
    engine::Log::Write(m_Data + " OnShown");
}

void DPopupController::OnHidden()
{
    engine::Log::Write(m_Data + " OnHidden");
}

void DPopupController::OnReFocus()
{
    engine::Log::Write(m_Data + " OnReFocus");
}

void DPopupController::CloseTwice()
{
    Tesk::View::Manager::CloseTwice();
}

void DPopupController::RemapRefs(const engine::RefRemap& remap)
{
    // The override replaces the base version, so the base's own references need this call.
    Controller::RemapRefs(remap);
    remap.Remap(m_Text);
}
