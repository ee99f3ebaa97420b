#pragma once

// Regulators that an input archive created through a pointer and that no
// video configuration holds yet. The archive library creates a pointer's
// object before it reads it and forgets it when the read fails; a stored
// regulator class enters its objects here as they are constructed (see
// constructRegulatorInLoad), the video configuration that takes one over
// removes it, and the archive deletes what is left when it goes.
#include <new>
#include <vector>

namespace grabMaster {

class CamVideoPrmsRegulator;

class RegulatorsInLoad {
public:
    RegulatorsInLoad() = default;
    RegulatorsInLoad(const RegulatorsInLoad&) = delete;
    RegulatorsInLoad& operator=(const RegulatorsInLoad&) = delete;
    // Deletes the regulators created and not taken over.
    ~RegulatorsInLoad();

    void created(CamVideoPrmsRegulator* regulator);
    void adopted(const CamVideoPrmsRegulator* regulator);

    // The one per input archive.
    template <class Archive>
    static RegulatorsInLoad& of(Archive& archive)
    {
        return archive.template get_helper<RegulatorsInLoad>(key());
    }

private:
    static void* key();

    std::vector<CamVideoPrmsRegulator*> _created;
};

// The archive library's construction of a stored regulator class, for its
// load_construct_data overload.
template <class Regulator, class Archive>
void constructRegulatorInLoad(Archive& archive, Regulator* place)
{
    RegulatorsInLoad& regulators = RegulatorsInLoad::of(archive);
    ::new (place) Regulator();
    regulators.created(place);
}

}  // namespace grabMaster
