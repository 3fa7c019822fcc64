#pragma once
// Windows that log what they are told, and props text for layout tests.

#include <functional>
#include <string>
#include <vector>

#include "data/MemoryStream.h"
#include "data/PropsParser.h"
#include "gui/Window.h"

// Logs every delivered event as "name:kind" (with "!" when flag bit 0 is
// set) into a shared log, and counts update ticks.
class RecordingWindow : public Window
{
public:
    RecordingWindow(const char* name, std::vector<std::string>& log) : log_(log) { SetName(name); }

    bool OnEvent(Event event) override
    {
        std::string line = std::string(GetName().Text()) + ":" + std::to_string(event.kind);
        if (event.flags & EventFlagPointerOutside)
            line += "!";
        log_.push_back(line);
        events.push_back(event);
        return true;
    }

    bool Update() override
    {
        ++updates;
        return Window::Update();
    }

    std::vector<Event> events;
    int updates = 0;

private:
    std::vector<std::string>& log_;
};

// A shown top-level window at (x, y, width, height).
inline void ShowAt(Window& window, int x, int y, int width, int height)
{
    window.SetRect(x, y, width, height);
    window.Show();
}

// Parses props text into a definition node; fails the test when it does not parse.
inline bool ParseDefinition(const std::string& text, PropsNode& definition)
{
    MemoryStream stream;
    stream.Buffer() = String::FromBytes(text.data(), static_cast<std::int32_t>(text.size()));
    stream.Open(String(), Stream::ModeRead);
    return PropsParser::ParseStream(stream, definition, nullptr);
}
