#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace engine {

// Positional formatting with "{0}", "{1}" ... placeholders, the form the game's texts are written in
// ("Level {0}"). "{{" and "}}" give literal braces. A placeholder whose index has no argument stays
// as it is in the text, so a wrong text shows itself instead of crashing.
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args)
{
    std::string parts[sizeof...(Args) > 0 ? sizeof...(Args) : 1];
    size_t n = 0;
    ((parts[n++] = [&] {
         std::ostringstream out;
         out << args;
         return out.str();
     }()),
        ...);

    std::string result;
    result.reserve(pattern.size() + 16);
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            result += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            result += '}';
            ++i;
            continue;
        }
        if (c == '{') {
            const size_t close = pattern.find('}', i);
            if (close != std::string_view::npos && close > i + 1) {
                size_t index = 0;
                bool digits = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (pattern[k] < '0' || pattern[k] > '9') {
                        digits = false;
                        break;
                    }
                    index = index * 10 + static_cast<size_t>(pattern[k] - '0');
                }
                if (digits && index < sizeof...(Args)) {
                    result += parts[index];
                    i = close;
                    continue;
                }
            }
        }
        result += c;
    }
    return result;
}

} // namespace engine
