#pragma once
// How far the current ship's warp engine reaches, in star-map units: what
// the star map asks of whoever owns the ship (the controller answers until
// the ship has its own model). Zero without a warp engine.

class warp_range {
public:
    virtual ~warp_range() = default;
    virtual float GetCurShipVarpDist() const = 0;
};
