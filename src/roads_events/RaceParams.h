#pragma once

// The race-parameter editor of the event form: the server's catalogue of parameters and presets,
// fetched once per app run, one widget per parameter, shown as the chosen preset, its locks, the
// parameters' dependencies and the user's access level allow.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Record.h"

namespace nolvi {

class RaceParams : public Component {
public:
    struct Type {
        std::string name;
        std::string desc;
        NOLVI_RECORD(Type, name, desc);
    };
    struct Scope {
        std::string name;
        std::string desc;
        NOLVI_RECORD(Scope, name, desc);
    };
    struct Depend {
        int id = 0;
        std::string cond;
        std::string value;
        NOLVI_RECORD(Depend, id, cond, value);
    };
    struct Parameter {
        int id = 0;
        std::string name;
        std::string desc;
        int type = 0;
        std::string dflt;
        int scope = 0;
        std::vector<std::string> limits;
        std::vector<std::string> choice;
        std::vector<std::shared_ptr<Depend>> depends;
        NOLVI_RECORD(Parameter, id, name, desc, type, dflt, scope, limits, choice, depends);
    };
    struct Parameter2 {
        int id = 0;
        bool locked = false;
        std::optional<std::string> value;  // none: the parameter's default
        NOLVI_RECORD(Parameter2, id, locked, value);
    };
    struct Preset {
        int id = 0;
        std::string name;
        std::string desc;
        std::vector<std::shared_ptr<Parameter2>> parameters;
        NOLVI_RECORD(Preset, id, name, desc, parameters);
    };
    struct Data {
        std::vector<std::shared_ptr<Type>> types;
        std::vector<std::shared_ptr<Scope>> scopes;
        std::vector<std::shared_ptr<Parameter>> parameters;
        std::vector<std::shared_ptr<Preset>> presets;
        NOLVI_RECORD(Data, types, scopes, parameters, presets);
    };

    // Makes the panel (its preset list and widget container) under parent.
    static RaceParams& Make(Node& parent);

    // The first call asks for the catalogue; later calls do nothing.
    void Init();
    // Back to the first preset, then every widget but "laps" to its default.
    void Reset();
    // Carries the form's laps (on a looped road) into the "laps" parameter.
    void SetLaps();

    // What the form posts: the chosen preset's position ("0" without one), and the parameters
    // as a compact JSON object in widget order; no params while no widget exists.
    std::string PresetText() const;
    std::optional<std::string> ParamsJson() const;

    std::shared_ptr<Component> Clone() const override { return nullptr; }
};

}  // namespace nolvi
