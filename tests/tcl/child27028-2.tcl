
            package require Morvane::Sequence
            string length [morvane::sequence series 1000000000 1000000000]
        
