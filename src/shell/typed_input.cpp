#include "shell/typed_input.hpp"

#include "shell/line_editor.hpp"

namespace railway {

int typed_input::read_key(const byte_source& bytes) {
    for (;;) {
        if (const auto key = keys_.next()) return *key;
        if (const auto byte = bytes(keys_.holding())) {
            keys_.feed(*byte);
        } else {
            keys_.expire();
        }
    }
}

std::string typed_input::read_line(const byte_source& bytes, const echo_sink& echo) {
    line_editor editor;
    for (;;) {
        const line_editor::step step = editor.feed(read_key(bytes));
        echo(step.echo);
        if (step.done) return editor.line();
    }
}

}  // namespace railway
